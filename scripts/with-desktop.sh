#!/usr/bin/env bash
# Runs a command on a fresh virtual display with a window manager, as on a desktop.
#
#     scripts/with-desktop.sh COMMAND [ARGS...]
#
# A bare X server has no window manager, and the atoms a manager defines (WM_STATE,
# WM_PROTOCOLS, ...) do not exist there: JUCE's windows then make X report BadAtom errors. Every
# desktop the editor runs on has a window manager, so the display gets a light one (Openbox).
# The server picks a free display number itself (-displayfd), so that several of these can start
# at once. The command's exit status is returned.
set -euo pipefail

work="$(mktemp -d)"
server_pid=""
wm_pid=""
cleanup() {
    for pid in $wm_pid $server_pid; do
        kill "$pid" 2>/dev/null || true
        wait "$pid" 2>/dev/null || true
    done
    rm -rf "$work"
}
trap cleanup EXIT

Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp 3>"$work/display" >"$work/server.log" 2>&1 &
server_pid=$!
for _ in $(seq 100); do
    [ -s "$work/display" ] && break
    if ! kill -0 "$server_pid" 2>/dev/null; then
        echo "with-desktop: the X server did not start:" >&2
        cat "$work/server.log" >&2
        exit 1
    fi
    sleep 0.1
done
DISPLAY=":$(head -n 1 "$work/display")"
export DISPLAY
unset XAUTHORITY

openbox --sm-disable >"$work/wm.log" 2>&1 &
wm_pid=$!
# The manager is up once it has announced itself on the root window.
tries=0
until xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q "window id"; do
    tries=$((tries + 1))
    if [ "$tries" -gt 100 ] || ! kill -0 "$wm_pid" 2>/dev/null; then
        echo "with-desktop: the window manager did not start:" >&2
        cat "$work/wm.log" >&2
        exit 1
    fi
    sleep 0.1
done

status=0
"$@" || status=$?
exit "$status"
