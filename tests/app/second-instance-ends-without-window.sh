#!/usr/bin/env bash
# With the editor running, a second start hands over to it and ends without a window of its own;
# the first keeps running with its one window.
#
#     second-instance-ends-without-window.sh EDITOR
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
root="$(cd "$here/../.." && pwd)"

if [ "${1:-}" != "--on-desktop" ]; then
    exec "$root/scripts/with-desktop.sh" "$0" --on-desktop "$@"
fi
shift
editor="$1"

work="$(mktemp -d)"
export HOME="$work/home"
mkdir -p "$HOME"
first_pid=""
cleanup() {
    if [ -n "$first_pid" ]; then
        kill "$first_pid" 2>/dev/null || true
        wait "$first_pid" 2>/dev/null || true
    fi
    rm -rf "$work"
}
trap cleanup EXIT

count_windows() {
    xwininfo -root -tree | grep -c '"Strovane V1.1.1"' || true
}

"$editor" >"$work/first.txt" 2>&1 &
first_pid=$!
for _ in $(seq 1 100); do
    [ "$(count_windows)" -ge 1 ] && break
    sleep 0.1
done
if [ "$(count_windows)" -ne 1 ]; then
    echo "FAIL: the first editor shows $(count_windows) windows, not one"
    exit 1
fi

"$editor" >"$work/second.txt" 2>&1 &
second_pid=$!
for _ in $(seq 1 100); do
    kill -0 "$second_pid" 2>/dev/null || break
    sleep 0.1
done
if kill -0 "$second_pid" 2>/dev/null; then
    kill "$second_pid" 2>/dev/null || true
    echo "FAIL: the second editor did not end within 10 s"
    exit 1
fi
second_status=0
wait "$second_pid" || second_status=$?

failed=0
if [ "$(count_windows)" -ne 1 ]; then
    echo "FAIL: $(count_windows) windows titled \"Strovane V1.1.1\" after the second start"
    failed=1
fi
if ! kill -0 "$first_pid" 2>/dev/null; then
    echo "FAIL: the first editor ended"
    failed=1
fi
echo "--- second editor (exit status $second_status) ---"
cat "$work/second.txt"
[ "$failed" -eq 0 ] && echo "PASS: the second editor ended without a window; the first kept its one"
exit "$failed"
