#!/usr/bin/env bash
# The editor's CPU use at rest, in its real main window on a virtual desktop: with no device (the
# idle baseline), then with the emulated device synced and silent and the main view showing, its
# 50 ms timers running. A benchmark, not a test: it prints figures and judges nothing.
#
#     scripts/bench-idle.sh [SECONDS]      # default: 30 s per measure
#
# It builds in Release into build-release/ (STROVANE_BENCH_BUILD_DIR to change it).
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
seconds="${1:-30}"
build="${STROVANE_BENCH_BUILD_DIR:-$root/build-release}"

"$root/scripts/install-deps.sh" >/dev/null
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build "$build" --target strovane_idle_bench >/dev/null
echo "machine load averages before: $(cut -d' ' -f1-3 /proc/loadavg)"
"$root/scripts/with-desktop.sh" "$build/strovane_idle_bench" "$seconds"
echo "machine load averages after: $(cut -d' ' -f1-3 /proc/loadavg)"
