#!/usr/bin/env bash
# Builds everything and runs every test, on a virtual display with a window manager: the suite in
# build/, the same suite under AddressSanitizer and UndefinedBehaviorSanitizer in build-asan/, then
# the fuzz targets (clang with libFuzzer, sanitized too) for a bounded time in build-fuzz/.
# Arguments go to the suite's ctest.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="${STROVANE_BUILD_DIR:-$root/build}"
asan_build="${STROVANE_ASAN_BUILD_DIR:-$root/build-asan}"
fuzz_build="${STROVANE_FUZZ_BUILD_DIR:-$root/build-fuzz}"
jobs="$(nproc)"

run_suite() {
    local folder="$1"
    shift
    (cd "$folder" && "$root/scripts/with-desktop.sh" ctest --output-on-failure --parallel "$jobs" "$@")
}

"$root/scripts/build.sh"
run_suite "$build" "$@"

STROVANE_BUILD_DIR="$asan_build" "$root/scripts/build.sh" -DSTROVANE_SANITIZE=ON
export ASAN_OPTIONS="${ASAN_OPTIONS:-detect_stack_use_after_return=1}"
export UBSAN_OPTIONS="${UBSAN_OPTIONS:-print_stacktrace=1}"
export LSAN_OPTIONS="${LSAN_OPTIONS:-suppressions=$root/tests/sanitizer/lsan.supp}"
run_suite "$asan_build" "$@"

export CCACHE_SLOPPINESS="${CCACHE_SLOPPINESS:-time_macros}"
CC=clang CXX=clang++ cmake -S "$root" -B "$fuzz_build" -G Ninja -DCMAKE_BUILD_TYPE=Debug \
    -DSTROVANE_FUZZ=ON -DSTROVANE_SANITIZE=ON >/dev/null
cmake --build "$fuzz_build" --parallel "$jobs" --target fuzz_targets
# With no display: the targets keep off any server that happens to hold display 0.
(cd "$fuzz_build" && env -u DISPLAY ctest --output-on-failure --parallel "$jobs" -L fuzz)
