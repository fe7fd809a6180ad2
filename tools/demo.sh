#!/usr/bin/env bash
# The main job: the built-in demo through the reference host. It prints its tables and leaves
# the picture in demo.png at the top of the repository.
set -euo pipefail
cd "$(dirname "$0")/.."
build/native/host/quenbar-host demo --picture demo.png
