#!/usr/bin/env bash
# Shows a new effect's settings panel on a virtual X display under Wine and saves a screenshot
# of it. Uses its own Wine prefix (X11 driver) next to the output and stops only what it started.
# Usage: panel-screenshot.sh PANEL_SHOW_EXE QUENBAR_DLL OUTPUT_PNG
set -euo pipefail
if [ $# -ne 3 ]; then
  echo "usage: $0 PANEL_SHOW_EXE QUENBAR_DLL OUTPUT_PNG" >&2
  exit 2
fi
show_exe=$(realpath "$1")
dll=$(realpath "$2")
out=$(realpath -m "$3")
work="$(dirname "$out")/panel-screenshot"
mkdir -p "$work"
rm -f "$work/display" "$work/ready" "$work/done"

export WINEPREFIX="$work/wineprefix"
export WINEARCH=win32
export WINEDEBUG="${WINEDEBUG:--all}"
export WINEDLLOVERRIDES="mscoree,mshtml="

xvfb_pid=""
show_pid=""
cleanup() {
  if [ -n "$show_pid" ]; then kill "$show_pid" 2>/dev/null || true; fi
  if [ -n "$xvfb_pid" ]; then
    wineserver -k 2>/dev/null || true
    kill "$xvfb_pid" 2>/dev/null || true
    wait "$xvfb_pid" 2>/dev/null || true
  fi
}
trap cleanup EXIT

# A display of our own: Xvfb reports its number on the descriptor given.
Xvfb -displayfd 3 -screen 0 640x480x24 -nolisten tcp 3>"$work/display" 2>"$work/xvfb.log" &
xvfb_pid=$!
for _ in $(seq 100); do
  [ -s "$work/display" ] && break
  sleep 0.1
done
[ -s "$work/display" ] || { echo "Xvfb did not start" >&2; exit 1; }
export DISPLAY=":$(tr -d '[:space:]' <"$work/display")"

if [ ! -f "$WINEPREFIX/.quenbar-ready" ]; then
  rm -rf "$WINEPREFIX"
  wineboot --init >/dev/null 2>&1 || true
  wine reg add 'HKCU\Software\Wine\WineDbg' /v ShowCrashDialog /t REG_DWORD /d 0 /f >/dev/null 2>&1
  wine reg add 'HKCU\Software\Wine\X11 Driver' /v Managed /t REG_SZ /d N /f >/dev/null 2>&1
  wineserver -w
  touch "$WINEPREFIX/.quenbar-ready"
fi

wine "$show_exe" "$dll" "$(winepath -w "$work/ready")" "$(winepath -w "$work/done")" \
  >"$work/panel_show.log" 2>&1 &
show_pid=$!
for _ in $(seq 600); do
  [ -s "$work/ready" ] && break
  kill -0 "$show_pid" 2>/dev/null || break
  sleep 0.1
done
if [ ! -s "$work/ready" ]; then
  echo "the panel was not shown; see $work/panel_show.log" >&2
  exit 1
fi
read -r x y w h <"$work/ready"
sleep 0.5
import -display "$DISPLAY" -window root -crop "${w}x${h}+${x}+${y}" +repage "$out"
touch "$work/done"
wait "$show_pid"
show_pid=""
echo "panel screenshot: $out (${w}x${h})"
