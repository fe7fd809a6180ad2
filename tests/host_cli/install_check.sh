#!/usr/bin/env bash
# `cmake --install` of a built tree into a scratch prefix: the program, the module it then
# loads by default, and (natively) the man page made from --help-all.
# Usage: install_check.sh BUILD_TREE native|win32 [WINE_RUN PREFIX]
set -euo pipefail
tree="$1" kind="$2"
prefix="$(mktemp -d)"
trap 'rm -rf "$prefix"' EXIT
cmake --install "$tree" --prefix "$prefix" >/dev/null
if [ "$kind" = win32 ]; then
  for file in bin/quenbar-host.exe bin/Quenbar.dll; do
    [ -f "$prefix/$file" ] || { echo "not installed: $file"; exit 1; }
  done
  out=$("$3" "$4" "$prefix/bin/quenbar-host.exe" info | tr -d '\r')
  grep -q '^name:     Quenbar$' <<<"$out" || { echo "$out"; exit 1; }
  echo "installed: quenbar-host.exe and Quenbar.dll, info runs"
  exit 0
fi
for file in bin/quenbar-host lib/libQuenbar.so share/man/man1/quenbar-host.1; do
  [ -f "$prefix/$file" ] || { echo "not installed: $file"; exit 1; }
done
out=$("$prefix/bin/quenbar-host" info)
grep -qx "module:   $prefix/lib/libQuenbar.so" <<<"$out" || {
  echo "the installed program does not load the installed module:"; echo "$out"; exit 1; }
grep -q -- "--module TEXT=$prefix/lib/libQuenbar.so" <<<"$("$prefix/bin/quenbar-host" --help)" || {
  echo "the installed program's help does not name the installed module"; exit 1; }
# The page as man shows it: plain text, one section per heading.
page=$(MANWIDTH=200 man -l "$prefix/share/man/man1/quenbar-host.1" 2>/dev/null | col -b)
for text in '--source-channel' '--error-subtype' '--json' '--tail' 'never replaced' \
            "--module TEXT=$prefix/lib/libQuenbar.so" '128+n' '$ quenbar-host demo'; do
  grep -qF -- "$text" <<<"$page" || { echo "the man page lacks $text"; exit 1; }
done
for section in SUBCOMMANDS 'EXIT STATUS' EXAMPLES; do
  grep -qx "$section" <<<"$page" || { echo "the man page has no section $section"; exit 1; }
done
for subcommand in info demo run validate; do
  grep -qx "   $subcommand:" <<<"$page" || { echo "the man page has no part $subcommand:"; exit 1; }
done
echo "installed: program, module and man page; the program and its man page name the installed module"
