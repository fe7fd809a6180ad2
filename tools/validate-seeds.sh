#!/usr/bin/env bash
# The validator over many seeds against the native module file: a correct module must pass
# every one. Run by tools/run-fuzzers.sh --long; on its own:
#   tools/validate-seeds.sh [--seeds N] [--strictness S] [--module PATH]
set -euo pipefail
cd "$(dirname "$0")/.."

seeds=200
strictness=10
module=build/native/libQuenbar.so
host=build/native/host/quenbar-host
while [ $# -gt 0 ]; do
  case "$1" in
    --seeds) seeds="$2"; shift ;;
    --strictness) strictness="$2"; shift ;;
    --module) module="$2"; shift ;;
    *) echo "usage: $0 [--seeds N] [--strictness S] [--module PATH]" >&2; exit 2 ;;
  esac
  shift
done
if [ ! -x "$host" ]; then
  cmake --preset native >/dev/null
  cmake --build build/native -j"$(nproc)" >/dev/null
fi

failed=()
for seed in $(seq 1 "$seeds"); do
  if ! "$host" validate --module "$module" --seed "$seed" --strictness "$strictness" \
      >"build/native/validate-seed.log" 2>&1; then
    failed+=("$seed")
    grep -m 5 -i "fail" "build/native/validate-seed.log" >&2 || true
  fi
done
echo "validator: $((seeds - ${#failed[@]})) of $seeds seeds passed at strictness $strictness${failed[*]:+ (failed: ${failed[*]})}"
[ ${#failed[@]} -eq 0 ]
