#!/usr/bin/env bash
# Configures and builds the project into build/ (or $STROVANE_BUILD_DIR).
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="${STROVANE_BUILD_DIR:-$root/build}"

"$root/scripts/install-deps.sh"

export CCACHE_SLOPPINESS="${CCACHE_SLOPPINESS:-time_macros}"
jobs="$(nproc)"
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE="${STROVANE_BUILD_TYPE:-Debug}" "$@" >/dev/null
cmake --build "$build" --parallel "$jobs"
