#!/usr/bin/env bash
# The Windows program under Wine with no display at all (Wine's X11 driver, DISPLAY unset), as a
# user starting it with plain `wine` on a server meets it: no window can be made, so the
# validator must say why, leave the panel out and pass on everything else.
# Usage: without_display.sh WINE_RUN PREFIX PROGRAM ARGS...
set -uo pipefail
wine_run="$1" prefix="$2"; shift 2
report=$(env -u DISPLAY -u WAYLAND_DISPLAY QUENBAR_WINE_DISPLAY=x11 "$wine_run" "$prefix" "$@" 2>&1 | tr -d '\r')
status=$?
echo "$report"
[ "$status" -eq 0 ] || { echo "without_display: the validation failed ($status)" >&2; exit 1; }
for text in "note: the panel is not checked: no window can be made here" \
            "panel: not reachable, panel actions skipped (no window can be made here" \
            "GetPanelWindow not checked"; do
  grep -qF -- "$text" <<<"$report" || { echo "without_display: no line with: $text" >&2; exit 1; }
done
echo "without_display: the validator named the missing display and passed without the panel"
