#!/usr/bin/env bash
# Builds everything and runs every test, under a virtual display.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="${STROVANE_BUILD_DIR:-$root/build}"
"$root/scripts/build.sh"

cd "$build"
xvfb-run -a -s "-screen 0 1280x1024x24" ctest --output-on-failure --parallel "$(nproc)" "$@"
