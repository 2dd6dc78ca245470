#!/usr/bin/env bash
# Builds everything and runs every test, on a virtual display with a window manager.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="${STROVANE_BUILD_DIR:-$root/build}"
"$root/scripts/build.sh"

cd "$build"
"$root/scripts/with-desktop.sh" ctest --output-on-failure --parallel "$(nproc)" "$@"
