#!/usr/bin/env bash
# Times the editor's start as a player meets it: from the process's start until its main window is
# mapped on the desktop and the start has settled (the first 200 ms after the mapping in which it
# used at most one clock tick: fonts, catalogue and look loaded, the window painted), the CPU time
# it used and its resident memory then; afterwards, with no device attached, the CPU it uses while
# idle (the link's 200 ms tick). A benchmark, not a test: it prints figures and judges nothing.
#
#     scripts/bench-startup.sh [RUNS] [IDLE_SECONDS]      # defaults: 5 runs, 10 s idle each
#
# It builds the editor in Release into build-release/ (STROVANE_BENCH_BUILD_DIR to change it) and
# runs it on a virtual desktop with a private HOME, one run at a time (the editor allows one
# instance per machine).
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"

if [ "${1:-}" != "--on-desktop" ]; then
    runs="${1:-5}"
    idle="${2:-10}"
    build="${STROVANE_BENCH_BUILD_DIR:-$root/build-release}"
    "$root/scripts/install-deps.sh" >/dev/null
    cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release >/dev/null
    cmake --build "$build" --target Strovane >/dev/null
    exec "$root/scripts/with-desktop.sh" "$0" --on-desktop "$build/Strovane" "$runs" "$idle"
fi

editor="$2"
runs="$3"
idle="$4"
ticks_per_second="$(getconf CLK_TCK)"
title="Strovane V1.1.1"

# utime + stime of a process, in clock ticks.
cpu_ticks() { awk '{ print $14 + $15 }' "/proc/$1/stat"; }
resident_kib() { awk '/^VmRSS:/ { print $2 }' "/proc/$1/status"; }
window_mapped() { xwininfo -root -tree 2>/dev/null | grep -F "\"$title\"" >/dev/null; }

median() { sort -n | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }

start_cpu=()
start_rss=()
start_wall=()
idle_cpu=()
for run in $(seq "$runs"); do
    home="$(mktemp -d)"
    begin="$(date +%s.%N)"
    HOME="$home" "$editor" >/dev/null 2>&1 &
    pid=$!
    for _ in $(seq 2000); do
        window_mapped && break
        kill -0 "$pid" 2>/dev/null || { echo "bench-startup: the editor ended before its window showed" >&2; exit 1; }
        sleep 0.005
    done
    shown="$(date +%s.%N)"
    mapped_ticks="$(cpu_ticks "$pid")"
    ticks="$mapped_ticks"
    for _ in $(seq 50); do
        sleep 0.2
        now="$(cpu_ticks "$pid")"
        [ $((now - ticks)) -le 1 ] && break
        ticks="$now"
    done
    rss="$(resident_kib "$pid")"
    sleep "$idle"
    idle_ticks=$(($(cpu_ticks "$pid") - ticks))
    kill "$pid" 2>/dev/null || true
    wait "$pid" 2>/dev/null || true
    rm -rf "$home"

    start_cpu+=("$(awk -v t="$ticks" -v hz="$ticks_per_second" 'BEGIN { print t / hz }')")
    mapped_cpu="$(awk -v t="$mapped_ticks" -v hz="$ticks_per_second" 'BEGIN { print t / hz }')"
    start_rss+=("$(awk -v k="$rss" 'BEGIN { print k / 1024 }')")
    start_wall+=("$(awk -v a="$begin" -v b="$shown" 'BEGIN { print b - a }')")
    idle_cpu+=("$(awk -v t="$idle_ticks" -v hz="$ticks_per_second" -v s="$idle" 'BEGIN { print 100 * t / hz / s }')")
    printf 'run %d: mapped after %.3f s wall and %.2f s CPU; settled at %.2f s CPU, %.1f MB resident; idle %.2f %% of one CPU\n' \
        "$run" "${start_wall[-1]}" "$mapped_cpu" "${start_cpu[-1]}" "${start_rss[-1]}" "${idle_cpu[-1]}"
done

printf 'median of %d runs: start %.2f s CPU (goal < 0.3), window mapped after %.3f s wall, %.1f MB resident (goal < 60); idle %.2f %% of one CPU\n' \
    "$runs" "$(printf '%s\n' "${start_cpu[@]}" | median)" "$(printf '%s\n' "${start_wall[@]}" | median)" \
    "$(printf '%s\n' "${start_rss[@]}" | median)" "$(printf '%s\n' "${idle_cpu[@]}" | median)"
echo "(CPU counted in clock ticks of 1/$ticks_per_second s; the window is seen within about 10 ms of its mapping)"
