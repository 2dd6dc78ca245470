#!/usr/bin/env bash
# The editor starts on a desktop, shows its main window, stays up and prints no error lines.
#
#     editor-starts-quietly.sh EDITOR [SECONDS]
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
root="$(cd "$here/../.." && pwd)"

if [ "${1:-}" != "--on-desktop" ]; then
    exec "$root/scripts/with-desktop.sh" "$0" --on-desktop "$@"
fi
shift
editor="$1"
seconds="${2:-3}"

work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
export HOME="$work/home" # the editor's settings land here, not in the developer's own
mkdir -p "$HOME"

"$editor" >"$work/output.txt" 2>&1 &
editor_pid=$!
sleep "$seconds"

failed=0
if ! kill -0 "$editor_pid" 2>/dev/null; then
    echo "FAIL: the editor exited within $seconds s"
    failed=1
elif ! { xwininfo -root -tree >"$work/windows.txt" && grep -q '"Strovane V1.1.1"' "$work/windows.txt"; }; then
    echo "FAIL: no window titled \"Strovane V1.1.1\""
    failed=1
fi
kill "$editor_pid" 2>/dev/null || true
wait "$editor_pid" 2>/dev/null || true

if grep -Eiq 'error|assert|warning|fail|leak|segmentation|abort' "$work/output.txt"; then
    echo "FAIL: the editor printed error lines:"
    grep -Ei 'error|assert|warning|fail|leak|segmentation|abort' "$work/output.txt" | sort | uniq -c
    failed=1
fi

echo "--- editor output ---"
cat "$work/output.txt"
[ "$failed" -eq 0 ] && echo "PASS: the editor started and idled quietly for $seconds s"
exit "$failed"
