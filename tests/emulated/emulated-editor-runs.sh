#!/usr/bin/env bash
# strovane_emulated starts on a desktop, twice at once (it takes no single-instance lock): each shows
# its window, plays a plug and an unplug of the emulated device, quits by itself with status 0,
# prints no error lines and leaves the HOME it was started with untouched.
#
#     emulated-editor-runs.sh PROGRAM
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
root="$(cd "$here/../.." && pwd)"

if [ "${1:-}" != "--on-desktop" ]; then
    exec "$root/scripts/with-desktop.sh" "$0" --on-desktop "$@"
fi
program="$2"
title="Strovane V1.1.1 (emulated device)"
quit_at=6

work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
export HOME="$work/home" # the user's home: the program keeps its settings elsewhere
mkdir -p "$HOME"

pids=()
for run in 1 2; do
    "$program" --plug-at 0.5 --unplug-at 4 --quit-at "$quit_at" >"$work/output-$run.txt" 2>&1 &
    pids+=($!)
done

# Both windows show while the programs run.
windows=0
for _ in $(seq 100); do
    windows="$(xwininfo -root -tree 2>/dev/null | grep -cF "\"$title\"" || true)"
    [ "$windows" -ge 2 ] && break
    sleep 0.05
done

failed=0
if [ "$windows" -lt 2 ]; then
    echo "FAIL: $windows of 2 windows titled \"$title\" showed"
    failed=1
fi

for run in 1 2; do
    pid="${pids[$((run - 1))]}"
    # Quits by itself; a program still there well after its quit time is killed and fails.
    for _ in $(seq $((quit_at * 10 + 200))); do
        kill -0 "$pid" 2>/dev/null || break
        sleep 0.1
    done
    status=0
    if kill -0 "$pid" 2>/dev/null; then
        echo "FAIL: run $run did not quit by itself"
        kill "$pid" 2>/dev/null || true
        failed=1
    fi
    wait "$pid" || status=$?
    output="$work/output-$run.txt"
    if [ "$status" -ne 0 ]; then
        echo "FAIL: run $run ended with status $status"
        failed=1
    fi
    for line in "the device is plugged in" "the device is unplugged" "the program quits" "strovane_emulated: ended"; do
        if ! grep -qF "$line" "$output"; then
            echo "FAIL: run $run did not print \"$line\""
            failed=1
        fi
    done
    if grep -Eiq 'error|assert|warning|fail|leak|segmentation|abort' "$output"; then
        echo "FAIL: run $run printed error lines:"
        grep -Ei 'error|assert|warning|fail|leak|segmentation|abort' "$output" | sort | uniq -c
        failed=1
    fi
    echo "--- run $run output ---"
    cat "$output"
done

if [ -n "$(ls -A "$HOME")" ]; then
    echo "FAIL: the program wrote into the HOME it was started with:"
    find "$HOME"
    failed=1
fi

[ "$failed" -eq 0 ] && echo "PASS: two programs ran side by side, played a plug and an unplug and ended cleanly"
exit "$failed"
