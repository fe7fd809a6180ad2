#!/usr/bin/env bash
# Runs a Windows program under Wine in the build tree's own throwaway prefix.
# Usage: wine-run.sh PREFIX PROGRAM [ARGS...]
# The prefix is created on first use (32-bit, no crash dialog, unmanaged windows, null display
# driver so that windows work without an X server).
set -euo pipefail
prefix="$1"; shift

export WINEPREFIX="$prefix"
export WINEARCH=win32
export WINEDEBUG="${WINEDEBUG:--all}"
export WINEDLLOVERRIDES="mscoree,mshtml="

if [ ! -f "$prefix/.quenbar-ready" ]; then
  mkdir -p "$(dirname "$prefix")"
  exec 9>"$prefix.lock"
  flock 9
  if [ ! -f "$prefix/.quenbar-ready" ]; then
    rm -rf "$prefix"
    wineboot --init >/dev/null 2>&1 || true
    wine reg add 'HKCU\Software\Wine\WineDbg' /v ShowCrashDialog /t REG_DWORD /d 0 /f >/dev/null 2>&1
    wine reg add 'HKCU\Software\Wine\X11 Driver' /v Managed /t REG_SZ /d N /f >/dev/null 2>&1
    if [ "${QUENBAR_WINE_DISPLAY:-null}" = "null" ]; then
      wine reg add 'HKCU\Software\Wine\Drivers' /v Graphics /t REG_SZ /d null /f >/dev/null 2>&1
    fi
    wineserver -w
    touch "$prefix/.quenbar-ready"
  fi
  flock -u 9
  exec 9>&-
fi

exec wine "$@"
