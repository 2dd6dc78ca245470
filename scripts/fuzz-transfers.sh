#!/usr/bin/env bash
# Fuzzes the transfers in flight, each kind on its own for the same number of minutes, the kinds side
# by side: builds the clang/libFuzzer tree build-fuzz/ as scripts/run-tests.sh does, then runs
# tests/fuzz's transfers target once per kind with STROVANE_FUZZ_TRANSFER set, headless, from the
# committed seeds and the kind's own corpus of long runs in the build folder (apart from the one of
# the short runs in the tests, which stays small). A run stops at its first finding (the input is
# kept as the crash report named below). Prints each kind's figures; fails when any kind had a
# finding.
#
#   scripts/fuzz-transfers.sh [MINUTES] [KIND...]    MINUTES default 10; KIND download, sync, upload,
#                                                    firmware (default all four)
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
minutes="${1:-10}"
shift || true
kinds=("$@")
if [ ${#kinds[@]} -eq 0 ]; then
    kinds=(download sync upload firmware)
fi
fuzz_build="${STROVANE_FUZZ_BUILD_DIR:-$root/build-fuzz}"
out="$fuzz_build/tests/fuzz"

"$root/scripts/install-deps.sh"
export CCACHE_SLOPPINESS="${CCACHE_SLOPPINESS:-time_macros}"
CC=clang CXX=clang++ cmake -S "$root" -B "$fuzz_build" -G Ninja -DCMAKE_BUILD_TYPE=Debug \
    -DSTROVANE_FUZZ=ON -DSTROVANE_SANITIZE=ON >/dev/null
set +e
cmake --build "$fuzz_build" --parallel "$(nproc)" --target transfers_fuzz 2>&1 | grep -Ev '^\[[0-9]+/[0-9]+\] '
built="${PIPESTATUS[0]}"
set -e
[ "$built" -eq 0 ] || exit "$built"

export ASAN_OPTIONS="${ASAN_OPTIONS:-detect_stack_use_after_return=1}"
export UBSAN_OPTIONS="${UBSAN_OPTIONS:-print_stacktrace=1}"
pids=()
for kind in "${kinds[@]}"; do
    mkdir -p "$out/transfers-$kind-long-corpus"
    env -u DISPLAY STROVANE_FUZZ_TRANSFER="$kind" "$out/transfers_fuzz" \
        -max_total_time=$((minutes * 60)) -timeout=10 -rss_limit_mb=4096 -print_final_stats=1 \
        "-artifact_prefix=$out/transfers-$kind-" "$out/transfers-$kind-long-corpus" "$root/tests/fuzz/corpus/transfers" \
        >"$out/transfers-$kind.log" 2>&1 &
    pids+=($!)
done

failed=0
for i in "${!kinds[@]}"; do
    kind="${kinds[$i]}"
    log="$out/transfers-$kind.log"
    status=0
    wait "${pids[$i]}" || status=$?
    runs="$(grep -o 'stat::number_of_executed_units: *[0-9]*' "$log" | grep -o '[0-9]*$' || echo '?')"
    speed="$(grep -o 'stat::average_exec_per_sec: *[0-9]*' "$log" | grep -o '[0-9]*$' || echo '?')"
    if [ "$status" -eq 0 ]; then
        echo "$kind: $minutes min, $runs runs ($speed per second), no finding"
    else
        failed=1
        echo "$kind: FINDING after $runs runs: $(grep -m1 -E 'broken invariant|ERROR:|JUCE Assertion' "$log" || echo "status $status")"
        echo "    $(grep -m1 -o 'Test unit written to .*' "$log" || echo "see $log")"
    fi
done
exit "$failed"
