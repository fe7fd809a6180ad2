# Sourced by the daemon scripts: a private, headless PipeWire daemon in WORK, its own runtime
# folder and config folder (WORK/config/pipewire.conf and its drop-ins), found plug-ins first in
# SPA_DIR, everything it starts stopped by its own PID on exit.
# After `daemon_setup WORK SPA_DIR`, put drop-ins in "$work/config/pipewire.conf.d", then
# `daemon_start`; $daemon is its PID (exit status 77 from the setup: PipeWire is not installed).

daemon_setup() {
  work="$1"
  local spa_dir="$2"
  for program in pipewire pw-cat pw-link pw-cli pkg-config timeout; do
    command -v "$program" >/dev/null || { echo "$program is not installed"; exit 77; }
  done
  local system_dir
  system_dir="$(pkg-config --variable=plugindir libspa-0.2 2>/dev/null || true)"
  [ -n "$system_dir" ] || { echo "libspa-0.2's plug-in folder is unknown"; exit 77; }
  export XDG_RUNTIME_DIR="$work/run"
  mkdir -p -m 700 "$XDG_RUNTIME_DIR"
  export SPA_PLUGIN_DIR="$spa_dir:$system_dir"  # ours first; the system's is needed too
  # Clients would read these and try to be the daemon, or look for it elsewhere.
  unset PIPEWIRE_CONFIG_NAME PIPEWIRE_CONFIG_DIR PIPEWIRE_REMOTE PIPEWIRE_RUNTIME_DIR
  mkdir -p "$work/config/pipewire.conf.d"
  cp "$(dirname "${BASH_SOURCE[0]}")/daemon-base.conf" "$work/config/pipewire.conf"
  daemon="" children=""
  trap daemon_stop_all EXIT
}

daemon_stop_all() {
  for pid in $children $daemon; do kill "$pid" 2>/dev/null || true; done
  for pid in $children $daemon; do wait "$pid" 2>/dev/null || true; done
}

# Bounded: a daemon that hangs ends by itself.
daemon_start() {
  PIPEWIRE_CONFIG_DIR="$work/config" timeout 120 pipewire -c pipewire.conf \
    >"$work/daemon.log" 2>&1 &
  daemon=$!
}

# Waits up to 10 s until the command succeeds while the daemon lives; false otherwise.
daemon_wait_for() {
  local deadline=$((SECONDS + 10))
  until "$@"; do
    kill -0 "$daemon" 2>/dev/null || return 1
    [ "$SECONDS" -lt "$deadline" ] || return 1
    sleep 0.05
  done
}
