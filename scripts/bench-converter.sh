#!/usr/bin/env bash
# Wall time and peak memory of one capture conversion at 44.1, 48 and 96 kHz, each in its own
# process so that each peak is its own. A benchmark, not a test: it prints figures and judges nothing.
#
#     scripts/bench-converter.sh [RATE...]      # default: 44100 48000 96000
#
# It builds in Release into build-release/ (STROVANE_BENCH_BUILD_DIR to change it).
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="${STROVANE_BENCH_BUILD_DIR:-$root/build-release}"
rates=("$@")
[ ${#rates[@]} -gt 0 ] || rates=(44100 48000 96000)

"$root/scripts/install-deps.sh" >/dev/null
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build "$build" --target strovane_bench_converter >/dev/null
echo "machine load averages before: $(cut -d' ' -f1-3 /proc/loadavg)"
for rate in "${rates[@]}"; do
    "$build/strovane_bench_converter" "$rate"
done
echo "machine load averages after: $(cut -d' ' -f1-3 /proc/loadavg)"
