#!/usr/bin/env bash
# Runs a validation that must fail, and checks that its report names each expected failure.
# Usage: expect_failures.sh COMMAND... -- PATTERN...
set -uo pipefail
command=()
while [ $# -gt 0 ] && [ "$1" != "--" ]; do command+=("$1"); shift; done
shift
report=$("${command[@]}" 2>&1)
status=$?
echo "$report"
if [ "$status" -eq 0 ]; then
  echo "expect_failures: the validation passed, but it should have failed" >&2
  exit 1
fi
for pattern in "$@"; do
  if ! grep -Eq -- "$pattern" <<<"$report"; then
    echo "expect_failures: no failure matching: $pattern" >&2
    exit 1
  fi
done
echo "expect_failures: the validation failed as expected"
