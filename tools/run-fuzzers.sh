#!/usr/bin/env bash
# Builds the libFuzzer targets (preset `fuzz`) and runs each one for a bounded time, starting
# from its corpus in fuzz/corpus/<target>/; prints the executions per target.
#   tools/run-fuzzers.sh                 20 s per target (the test suite's run)
#   tools/run-fuzzers.sh --seconds N     N s per target
#   tools/run-fuzzers.sh --long          10 minutes per target, and the inputs that found new
#                                        coverage merged into fuzz/corpus/<target>/; then the
#                                        validator over 200 seeds (tools/validate-seeds.sh)
# New inputs of a bounded run go to a scratch folder, so the repository's corpus changes only
# with --long. A crash leaves its input in build/fuzz/artifacts/ and fails the script.
set -euo pipefail
cd "$(dirname "$0")/.."

seconds=20
merge=0
while [ $# -gt 0 ]; do
  case "$1" in
    --long) seconds=600; merge=1 ;;
    --seconds) seconds="$2"; shift ;;
    *) echo "usage: $0 [--long] [--seconds N]" >&2; exit 2 ;;
  esac
  shift
done

targets=(numeric_text_fuzz fft_fuzz host_calls_fuzz)
tree="${QUENBAR_FUZZ_TREE:-build/fuzz}"
cmake --preset fuzz -B "$tree" >/dev/null
cmake --build "$tree" --target fuzzers -j4 >/dev/null

artifacts="$tree/artifacts"
scratch="$tree/scratch-corpus"
mkdir -p "$artifacts"
status=0
summary=()
for target in "${targets[@]}"; do
  corpus="fuzz/corpus/$target"
  mkdir -p "$corpus"
  rm -rf "${scratch:?}/$target"
  mkdir -p "$scratch/$target"
  log="$tree/$target.log"
  if ASAN_OPTIONS="detect_leaks=1:${ASAN_OPTIONS:-}" "$tree/fuzz/$target" \
      -max_total_time="$seconds" -print_final_stats=1 -timeout=20 -rss_limit_mb=3072 \
      -artifact_prefix="$artifacts/$target-" "$scratch/$target" "$corpus" >"$log" 2>&1; then
    result=ok
  else
    result="FAILED (see $log)"
    status=1
    tail -n 40 "$log" >&2
  fi
  runs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log" | tail -n 1)
  summary+=("$(printf '%-18s %10s executions in %3d s: %s' "$target" "${runs:-?}" "$seconds" "$result")")
  if [ "$merge" -eq 1 ] && [ "$result" = ok ]; then
    "$tree/fuzz/$target" -merge=1 "$corpus" "$scratch/$target" >>"$log" 2>&1
  fi
done

echo "fuzzers:"
printf '  %s\n' "${summary[@]}"
if [ "$merge" -eq 1 ]; then
  bash tools/validate-seeds.sh --seeds 200 || status=1
fi
exit "$status"
