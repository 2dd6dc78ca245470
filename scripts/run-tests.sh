#!/usr/bin/env bash
# Builds everything and runs every test: the core tests with no display and the screens' tests on a
# virtual display with a window manager, in build/ and again built with AddressSanitizer and
# UndefinedBehaviorSanitizer in build-asan/; then the fuzz targets (clang with libFuzzer, sanitized
# too) for a bounded time in build-fuzz/, with no display.
# Arguments go to the suite's ctest. Passing steps print little: no build progress, no line for a
# passing test, and a failing test's whole output; every ctest run's full log is
# Testing/Temporary/LastTest.log in its build folder.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"

# Before anything is built: every source in the committed format, every include down the layers.
"$root/scripts/install-deps.sh"
"$root/scripts/check-format.sh"
"$root/scripts/check-layers.sh"

build="${STROVANE_BUILD_DIR:-$root/build}"
asan_build="${STROVANE_ASAN_BUILD_DIR:-$root/build-asan}"
fuzz_build="${STROVANE_FUZZ_BUILD_DIR:-$root/build-fuzz}"
jobs="$(nproc)"
# The screens' tests take turns at the one desktop, each for its whole process (DesktopTurn): more
# of them side by side only lengthen the queue, whose turns come in no fixed order.
screen_jobs=$((jobs < 4 ? jobs : 4))

# Ninja's progress lines, and ctest's two lines for each test that starts and passes.
build_progress_lines='^\[[0-9]+/[0-9]+\] '
passing_test_lines='^ +Start +[0-9]+: |^ *[0-9]+/[0-9]+ Test +#[0-9]+: .* Passed +[0-9.]+ sec$'

# without LINES COMMAND...: runs the command, printing what it prints but the lines that match the
# pattern; returns the command's status.
without() {
    local lines="$1"
    shift
    local statuses
    set +e
    "$@" 2>&1 | grep --line-buffered -Ev "$lines"
    statuses=("${PIPESTATUS[@]}")
    set -e
    return "${statuses[0]}"
}

headless() {
    env -u DISPLAY "$@"
}

on_desktop() {
    "$root/scripts/with-desktop.sh" "$@"
}

# quiet_build FOLDER COMMAND...: runs the build command, which builds into the folder.
quiet_build() {
    echo "== building $1"
    shift
    without "$build_progress_lines" "$@"
}

# quiet_ctest FOLDER LAUNCHER [CTEST ARGS...]: runs ctest in the folder through the launcher (headless
# or on_desktop), printing no lines for the tests that pass; returns ctest's status.
quiet_ctest() {
    local folder="$1"
    local launcher="$2"
    shift 2
    echo "== $folder: ctest $* ($launcher)"
    (cd "$folder" && without "$passing_test_lines" "$launcher" ctest --output-on-failure "$@")
}

# The core tests (and all else that needs no desktop) with no display, then the screens' tests.
run_suite() {
    local folder="$1"
    shift
    quiet_ctest "$folder" headless --parallel "$jobs" -LE screens "$@"
    quiet_ctest "$folder" on_desktop --parallel "$screen_jobs" -L screens "$@"
}

quiet_build "$build" "$root/scripts/build.sh"
run_suite "$build" "$@"

quiet_build "$asan_build" env STROVANE_BUILD_DIR="$asan_build" "$root/scripts/build.sh" -DSTROVANE_SANITIZE=ON
export ASAN_OPTIONS="${ASAN_OPTIONS:-detect_stack_use_after_return=1}"
export UBSAN_OPTIONS="${UBSAN_OPTIONS:-print_stacktrace=1}"
export LSAN_OPTIONS="${LSAN_OPTIONS:-suppressions=$root/tests/sanitizer/lsan.supp}"
run_suite "$asan_build" "$@"

export CCACHE_SLOPPINESS="${CCACHE_SLOPPINESS:-time_macros}"
CC=clang CXX=clang++ cmake -S "$root" -B "$fuzz_build" -G Ninja -DCMAKE_BUILD_TYPE=Debug \
    -DSTROVANE_FUZZ=ON -DSTROVANE_SANITIZE=ON >/dev/null
quiet_build "$fuzz_build" cmake --build "$fuzz_build" --parallel "$jobs" --target fuzz_targets
quiet_ctest "$fuzz_build" headless --parallel "$jobs" -L fuzz
