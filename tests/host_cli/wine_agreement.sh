#!/usr/bin/env bash
# quenbar-host.exe under Wine and the native quenbar-host run the demo's identification scene
# on the same internally generated signals; their tables must agree to rounding.
# Usage: wine_agreement.sh WINE_RUN PREFIX PROGRAM_EXE NATIVE_PROGRAM
set -euo pipefail
wine_run="$1" prefix="$2" exe="$3" native="$4"

if [ ! -x "$native" ]; then
  echo "skipped: no native program at $native (build the native tree first)"
  exit 77
fi
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT

"$native" demo --scene identify --csv >"$work/native.csv"
"$wine_run" "$prefix" "$exe" demo --scene identify --csv | tr -d '\r' >"$work/wine.csv"

# Compares the sections that hold results (not the costs, which are timings), column by column
# under the names both have; a value agrees when |a - b| <= 1e-9 + 1e-7 * max(|a|, |b|).
awk -v skip='_cost$' '
  function abs(x) { return x < 0 ? -x : x }
  FNR == 1 { file++; section = "" }
  /^# / { section = substr($0, 3); header = 1; next }
  header { n[file, section] = split($0, names, ","); for (i = 1; i <= n[file, section]; i++) col[file, section, names[i]] = i; header = 0; row = 0; sections[section] = 1; next }
  { row++; rows[file, section] = row; line[file, section, row] = $0 }
  END {
    bad = 0; compared = 0
    for (s in sections) {
      if (s ~ skip) continue
      if (rows[1, s] != rows[2, s]) { printf "section %s: %d rows natively, %d under Wine\n", s, rows[1, s], rows[2, s]; bad++; continue }
      for (r = 1; r <= rows[1, s]; r++) {
        split(line[1, s, r], a, ","); split(line[2, s, r], b, ",")
        for (key in col) {
          split(key, parts, SUBSEP)
          if (parts[1] != 1 || parts[2] != s || !((2, s, parts[3]) in col)) continue
          x = a[col[1, s, parts[3]]]; y = b[col[2, s, parts[3]]]
          if (x == y) { compared++; continue }
          if (x !~ /^-?[0-9.]/ || y !~ /^-?[0-9.]/) { printf "%s row %d %s: \"%s\" vs \"%s\"\n", s, r, parts[3], x, y; bad++; continue }
          tolerance = 1e-9 + 1e-7 * (abs(x) > abs(y) ? abs(x) : abs(y))
          if (abs(x - y) > tolerance) { printf "%s row %d %s: %s natively, %s under Wine\n", s, r, parts[3], x, y; bad++ }
          compared++
        }
      }
    }
    if (compared == 0) { print "nothing compared"; exit 1 }
    printf "%d values compared, %d disagree\n", compared, bad
    exit bad > 0
  }' "$work/native.csv" "$work/wine.csv"
