#!/usr/bin/env bash
# Speed of the neural model layer: the standard WaveNet at 48 kHz over the reference recording,
# whole-buffer run with Tanh exact and fast on all cores, on THREADS and on one, its accuracy beside
# it, and the whole import from the model file to the sealed record. A benchmark, not a test: it
# prints figures and judges nothing. Run it on a quiet machine; it prints the load averages.
#
#     scripts/bench-nam.sh [THREADS]      # default 8
#
# It builds in Release into build-release/ (STROVANE_BENCH_BUILD_DIR to change it).
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="${STROVANE_BENCH_BUILD_DIR:-$root/build-release}"

"$root/scripts/install-deps.sh" >/dev/null
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build "$build" --target strovane_bench_nam >/dev/null
echo "machine load averages before: $(cut -d' ' -f1-3 /proc/loadavg)"
"$build/strovane_bench_nam" "${1:-8}"
echo "machine load averages after: $(cut -d' ' -f1-3 /proc/loadavg)"
