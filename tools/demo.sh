#!/usr/bin/env bash
# The main job: what the module says of itself, through the reference host.
set -euo pipefail
cd "$(dirname "$0")/.."
build/native/host/quenbar-host info
