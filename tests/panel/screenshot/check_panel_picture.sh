#!/usr/bin/env bash
# Takes the panel's screenshot and checks the picture: the size of the panel's template
# (186 x 87 dialog units) at its 8-point font, plus the window frame, and more than a plain fill.
# Usage: check_panel_picture.sh SCREENSHOT_SCRIPT PANEL_SHOW_EXE QUENBAR_DLL OUTPUT_PNG
set -euo pipefail
if [ $# -ne 4 ]; then
  echo "usage: $0 SCREENSHOT_SCRIPT PANEL_SHOW_EXE QUENBAR_DLL OUTPUT_PNG" >&2
  exit 2
fi
out=$4
rm -f "$out"
"$1" "$2" "$3" "$out"

read -r width height colours < <(identify -format '%w %h %k\n' "$out")
echo "picture: ${width}x${height}, $colours colours"

# An 8-point font has base units of 5 to 8 pixels across and 11 to 16 down (a dialog unit is a
# quarter and an eighth of them); the frame and caption add at most 12 and 40 pixels.
fail=0
if [ "$width" -lt $((186 * 5 / 4)) ] || [ "$width" -gt $((186 * 8 / 4 + 12)) ]; then
  echo "width $width is not that of 186 dialog units" >&2
  fail=1
fi
if [ "$height" -lt $((87 * 11 / 8)) ] || [ "$height" -gt $((87 * 16 / 8 + 40)) ]; then
  echo "height $height is not that of 87 dialog units" >&2
  fail=1
fi
# Face colour, text, frame and caption at least.
if [ "$colours" -lt 4 ]; then
  echo "the picture is blank ($colours colours)" >&2
  fail=1
fi
exit "$fail"
