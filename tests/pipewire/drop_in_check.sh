#!/usr/bin/env bash
# The README's drop-in file: the README shows it as it stands, and a daemon that reads it from
# its pipewire.conf.d/ loads the echo-cancel module with our plugin and makes the four nodes
# under the names and descriptions the file gives.
# Usage: drop_in_check.sh DROP_IN README SPA_DIR
set -euo pipefail
drop_in="$1" readme="$2" spa_dir="$3"

readme_text="$(<"$readme")"
drop_in_text="$(<"$drop_in")"
[[ "$readme_text" == *"$drop_in_text"* ]] ||
  { echo "the README does not show $drop_in as it stands"; exit 1; }

work="$(mktemp -d)"
source "$(dirname "$0")/daemon_common.sh"
daemon_setup "$work" "$spa_dir"
trap 'daemon_stop_all; rm -rf "$work"' EXIT
cp "$drop_in" "$work/config/pipewire.conf.d/"

nodes_listed() { pw-cli ls Node 2>/dev/null | grep -q 'quenbar_echo_cancel.playback'; }
daemon_start
if ! daemon_wait_for nodes_listed; then
  if grep -q quenbar "$work/daemon.log"; then
    echo "the daemon did not run the drop-in's module:"; cat "$work/daemon.log"; exit 1
  fi
  echo "no private PipeWire daemon could be started here:"; cat "$work/daemon.log"
  [ "${CI:-}" = true ] && exit 1
  exit 77
fi
listing="$(pw-cli ls Node)"
for role in capture source sink playback; do
  name="quenbar_echo_cancel.$role"
  description="$(grep -o "node.description = \"[^\"]*\"" <<<"$(grep -A20 "^ *node.name = \"$name\"" "$drop_in")" |
                 head -n 1)"
  grep -q "node.name = \"$name\"" <<<"$listing" || { echo "no node $name"; exit 1; }
  grep -qF "$description" <<<"$listing" || { echo "no node with $description"; exit 1; }
done
if grep -q '^\[E\]' "$work/daemon.log"; then
  echo "the daemon logged errors:"; cat "$work/daemon.log"; exit 1
fi
echo "the drop-in's module runs our plugin: four nodes with the file's names and descriptions"
