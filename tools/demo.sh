#!/usr/bin/env bash
# The main job: what the module says of itself, through the reference host.
set -euo pipefail
cd "$(dirname "$0")/.."
if [ -x build/native/host/quenbar-host ]; then
  build/native/host/quenbar-host info
else
  build/native/host/quenbar-info build/native/libQuenbar.so
fi
