#!/usr/bin/env bash
# Checks the module file's export table: LoadEffect and GetInfoEffect (ordinals 1 and 2 on
# Windows, undecorated) and nothing else; on Windows also that only system DLLs are imported.
set -euo pipefail
kind="$1" module="$2" tool="$3"
fail() { echo "FAIL: $*"; exit 1; }

if [ "$kind" = native ]; then
  exports=$("$tool" -D --defined-only "$module" | awk '$2 ~ /^[TtDdBbWwVvRr]$/ {print $3}' | sort)
  expected=$(printf '%s\n' GetInfoEffect LoadEffect)
  [ "$exports" = "$expected" ] || fail "exports are: $(echo $exports)"
  echo "exports: $(echo $exports)"
  exit 0
fi

dump=$("$tool" -p "$module")
# The export address table: "[ordinal] +base[n] rva Export RVA" lines list each ordinal.
ordinals=$(echo "$dump" | sed -n '/^Export Address Table/,/^$/p' | grep -oE '\+base\[ *[0-9]+\]' | grep -oE '[0-9]+' | sort -n | tr '\n' ' ')
[ "$ordinals" = "1 2 " ] || fail "export ordinals are: $ordinals"
names=$(echo "$dump" | sed -n '/\[Ordinal\/Name Pointer\] Table/,/^$/p' | grep -E '^\s*\[ *[0-9]+\] ' | awk '{print $NF}' | sort | tr '\n' ' ')
[ "$names" = "GetInfoEffect LoadEffect " ] || fail "export names are: $names"
# Name pointer entries are "[index] name" with index = ordinal - base.
echo "$dump" | sed -n '/\[Ordinal\/Name Pointer\] Table/,/^$/p' | grep -qE '\[ *0\] LoadEffect' || fail "LoadEffect is not ordinal 1"
echo "$dump" | sed -n '/\[Ordinal\/Name Pointer\] Table/,/^$/p' | grep -qE '\[ *1\] GetInfoEffect' || fail "GetInfoEffect is not ordinal 2"
# grep -q reads from a here-string: fed by a pipe, it would stop early and, under pipefail,
# make a large dump's writer fail with SIGPIPE.
grep -qE 'Ordinal Base[^0-9]*1' <<<"$dump" || fail "ordinal base is not 1"

imports=$(echo "$dump" | grep 'DLL Name:' | awk '{print toupper($3)}' | sort -u)
allowed='^(KERNEL32|USER32|GDI32|MSVCRT|ADVAPI32|COMCTL32|UCRTBASE|API-MS-WIN-.*)\.DLL$'
for dll in $imports; do
  [[ "$dll" =~ $allowed ]] || fail "imports a non-system DLL: $dll"
done
echo "exports: LoadEffect @1, GetInfoEffect @2; imports: $(echo $imports)"
