#!/usr/bin/env bash
# Installs the Debian packages the build, the tests and the demo need.
# Idempotent: packages already present are skipped; runs as root or through sudo.
set -euo pipefail

SUDO=""
if [ "$(id -u)" -ne 0 ]; then SUDO="sudo"; fi
export DEBIAN_FRONTEND=noninteractive

PACKAGES=(
  build-essential cmake ninja-build pkg-config clang-format
  clang libclang-rt-14-dev
  libgtest-dev libgmock-dev googletest libbenchmark-dev
  libfftw3-dev libkissfft-dev libspeexdsp-dev libsndfile1-dev libcli11-dev
  g++-mingw-w64-i686-posix binutils-mingw-w64-i686
  wine wine32:i386 xvfb xauth imagemagick
  gnuplot-nox alsa-utils python3 help2man man-db bsdextrautils
  ladspa-sdk lv2-dev lilv-utils lv2file sordi sox
  gstreamer1.0-tools gstreamer1.0-plugins-base gstreamer1.0-plugins-good gstreamer1.0-plugins-bad
  python3-dev python3-numpy pybind11-dev python3-pytest python3-soundfile
  pipewire-bin libpipewire-0.3-modules libspa-0.2-modules libspa-0.2-dev
  asterisk-core-sounds-en-wav espeak-ng
)

missing=()
for p in "${PACKAGES[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done

if [ ${#missing[@]} -eq 0 ]; then
  echo "install-deps: all packages present"
  exit 0
fi

if ! dpkg --print-foreign-architectures | grep -qx i386; then
  $SUDO dpkg --add-architecture i386
fi
echo "install-deps: installing ${missing[*]}"
# Another apt-get or an unattended upgrade may hold the package locks: wait for them (up to ten
# minutes each) instead of failing at once. apt-get install waits with the option; apt-get update
# does not wait for the lists' lock, so it is tried again while that lock is what stops it.
LOCK_WAIT=600
update_lists() {
  local deadline=$((SECONDS + LOCK_WAIT)) output
  until output=$($SUDO apt-get -o DPkg::Lock::Timeout=$LOCK_WAIT update -qq 2>&1); do
    if ! grep -q "Could not get lock" <<<"$output" || [ $SECONDS -ge $deadline ]; then
      printf '%s\n' "$output" >&2
      return 1
    fi
    echo "install-deps: waiting for another package manager to finish"
    sleep 5
  done
  [ -z "$output" ] || printf '%s\n' "$output"
}
update_lists
$SUDO apt-get -o DPkg::Lock::Timeout=$LOCK_WAIT install -y -qq --no-install-recommends "${missing[@]}"
