#!/usr/bin/env bash
# Where `cmake --install` puts libspa-aec-quenbar.so, and a daemon pointed at that folder as
# the README says: PREFIX/lib/<multiarch>/spa-0.2/aec with a prefix of its own, the system's SPA
# plug-in folder with /usr (here under DESTDIR).
# Usage: install_check.sh BUILD_TREE MULTIARCH DAEMON_RUN
set -euo pipefail
tree="$1" multiarch="$2" daemon_run="$3"
scratch="$(mktemp -d)"
trap 'rm -rf "$scratch"' EXIT

cmake --install "$tree" --prefix "$scratch/prefix" >/dev/null
plugin="$scratch/prefix/lib/$multiarch/spa-0.2/aec/libspa-aec-quenbar.so"
[ -f "$plugin" ] || { echo "not installed: $plugin"; exit 1; }

DESTDIR="$scratch/dest" cmake --install "$tree" --prefix /usr >/dev/null
system_dir="$(pkg-config --variable=plugindir libspa-0.2)"
[ -f "$scratch/dest$system_dir/aec/libspa-aec-quenbar.so" ] ||
  { echo "with the prefix /usr, not installed under $system_dir/aec"; exit 1; }
echo "installed: $plugin, and $system_dir/aec/libspa-aec-quenbar.so with the prefix /usr"

# SPA_PLUGIN_DIR=PREFIX/lib/<multiarch>/spa-0.2 followed by the system's folder.
mkdir "$scratch/run"
status=0
bash "$daemon_run" "$scratch/run" "$scratch/prefix/lib/$multiarch/spa-0.2" \
  aec/libspa-aec-quenbar "{ }" "" --probe || status=$?
if [ "$status" = 0 ]; then
  echo "a daemon pointed at the installed folder runs the plugin"
  exit 0
fi
if [ "$status" = 2 ] && grep -q "quenbar" "$scratch/run/daemon.log"; then
  echo "the daemon found the installed plugin but it failed:"; cat "$scratch/run/daemon.log"; exit 1
fi
# Whether a daemon can start here at all: with Debian's own pass-through plugin.
mkdir "$scratch/probe"
if bash "$daemon_run" "$scratch/probe" "$scratch/prefix/lib/$multiarch/spa-0.2" \
  aec/libspa-aec-null "{ }" "" --probe >/dev/null; then
  echo "a daemon pointed at the installed folder did not load the plugin:"
  cat "$scratch/run/daemon.log"
  exit 1
fi
echo "no private PipeWire daemon could be started here (status $status)"
[ "${CI:-}" = true ] && exit 1
exit 77
