#!/usr/bin/env bash
# Builds the editor and starts it.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="${STROVANE_BUILD_DIR:-$root/build}"
"$root/scripts/build.sh"
exec "$build/Strovane" "$@"
