#!/usr/bin/env bash
# bench/first_window.sh [BUILD_DIR] [RUNS]: the application's first window and memory beside
# a bare Qt Widgets window (bench/bare_window.cpp) on one private X server (Xvfb).
#
# Each program is started RUNS times (default 9), alternately, after one unmeasured start of
# each. Printed: the medians of the time from process start to the mapping of its window, and
# of its resident memory (VmRSS) once the application shows its login (the splash lasts 3 s
# after the first frame, so both are read 4 s after the mapping), with the ratios, and the
# sizes the windows were mapped at. The screen is larger than the application's preferred
# window (1280x800), so that the application opens at that size, the bare window's.
# BUILD_DIR defaults to build/release; it is built first.
set -euo pipefail

root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="${1:-$root/build/release}"
runs="${2:-9}"
settle_ms=4000

if [ ! -f "$build/CMakeCache.txt" ]; then
    (cd "$root" && cmake --preset release >/dev/null)
fi
cmake --build "$build" --target norvane bare_window window_mapped >/dev/null

work="$(mktemp -d)"
xvfb_pid=""
cleanup() {
    if [ -n "$xvfb_pid" ]; then
        kill "$xvfb_pid" 2>/dev/null || true
        wait "$xvfb_pid" 2>/dev/null || true
    fi
    rm -rf "$work"
}
trap cleanup EXIT

Xvfb -displayfd 3 -screen 0 1920x1080x24 -nolisten tcp 3>"$work/display" 2>"$work/xvfb.log" &
xvfb_pid=$!
for _ in $(seq 1 100); do
    [ -s "$work/display" ] && break
    sleep 0.05
done
[ -s "$work/display" ] || { echo "Xvfb did not start" >&2; exit 1; }
export DISPLAY=":$(cat "$work/display")"

# Both programs run alike: the X platform, no session bus, settings of this run only.
mkdir -p "$work/run" "$work/home"
chmod 700 "$work/run"
run_env=(env -u DBUS_SESSION_BUS_ADDRESS -u QT_QPA_PLATFORM -u WAYLAND_DISPLAY
    HOME="$work/home" XDG_RUNTIME_DIR="$work/run" XDG_CONFIG_HOME="$work/home/config"
    XDG_DATA_HOME="$work/home/data" XDG_CACHE_HOME="$work/home/cache")

measure() {  # measure NAME PROGRAM: appends "ms kB WIDTHxHEIGHT" to $work/NAME
    "${run_env[@]}" "$build/bench/window_mapped" "$settle_ms" "$2" >>"$work/$1" 2>>"$work/$1.log"
}

measure warmup "$build/bin/norvane"
measure warmup "$build/bench/bare_window"
for _ in $(seq 1 "$runs"); do
    measure app "$build/bin/norvane"
    measure bare "$build/bench/bare_window"
done

median() {  # median COLUMN FILE
    cut -d' ' -f"$1" "$2" | sort -n | awk '{ v[NR] = $1 } END { if (NR % 2) print v[(NR + 1) / 2]; else print (v[NR / 2] + v[NR / 2 + 1]) / 2 }'
}

app_ms="$(median 1 "$work/app")"
bare_ms="$(median 1 "$work/bare")"
app_kb="$(median 2 "$work/app")"
bare_kb="$(median 2 "$work/bare")"

app_size="$(cut -d' ' -f3 "$work/app" | sort | uniq -c | sort -rn | awk 'NR == 1 { print $2 }')"
bare_size="$(cut -d' ' -f3 "$work/bare" | sort | uniq -c | sort -rn | awk 'NR == 1 { print $2 }')"

echo "First window and memory, median of $runs runs on Xvfb $DISPLAY ($build)"
echo "window size: application $app_size, bare window $bare_size"
# Other work on the machine slows the larger start-up more than the bare one: the ratio is
# only fair on an idle machine.
echo "load average: $(cut -d' ' -f1-3 /proc/loadavg) on $(nproc) cores"
if [ "$app_size" != "$bare_size" ]; then
    echo "warning: the windows were mapped at different sizes" >&2
fi
awk -v am="$app_ms" -v bm="$bare_ms" -v ak="$app_kb" -v bk="$bare_kb" 'BEGIN {
    printf "%-34s %12s %12s %8s %6s\n", "", "application", "bare window", "ratio", "goal"
    printf "%-34s %12.1f %12.1f %7.2fx %5.1fx\n", "process start to mapped window, ms", am, bm, am / bm, 1.3
    printf "%-34s %12.1f %12.1f %7.2fx %5.1fx\n", "resident memory at the login, MB", ak / 1024, bk / 1024, ak / bk, 2
}'
