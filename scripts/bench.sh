#!/usr/bin/env bash
# Builds Tessarin and runs the benchmarks (docs/performance.md).
# Usage: bench.sh [--quick]
#   full:    P1 10 min idle and 10 min loaded, P2 5 rounds of 30 s per state
#            offscreen and in an Xvfb, P3-P5 (about 45 minutes)
#   --quick: P1 1 min idle and 1 min loaded, P2 3 rounds of 8 s offscreen,
#            fewer repeats, one round of the remote and OSC benchmarks, two
#            short rounds of the remote storm, P6 in a few seconds (under 6
#            minutes once built, on two cores too)
# Every benchmark uses an empty settings store of its own and the offscreen
# platform (P2 also an X server of its own); none reaches the network. Where
# user namespaces are available the run is also put in a network namespace of
# its own (unshare -rn).
set -euo pipefail

root="$(cd "$(dirname "$0")/.." && pwd)"
"$root/scripts/deps.sh" --tests
"$root/scripts/build.sh" "$root/build" >/dev/null
bin="$root/build/bench"

quick=false
# Most of a quick run is wall-clock time the benchmarks wait by design
# (ticks, rounds of S seconds), so it takes as long on two cores as on many.
if [ "${1:-}" = "--quick" ]; then
    quick=true minutes=1 seconds=8 rounds=3 refreshes=50 runs=5 repeats=5
    remote=(--rounds 1 --seconds 3) osc=(--commands 300 --seconds 5 --rounds 1)
    storm=(--rounds 2 --seconds 3)
    sync=(--clock 5 --commands 5) skew=5
else
    minutes=10 seconds=30 rounds=5 refreshes=200 runs=15 repeats=10
    remote=(--rounds 15) osc=(--seconds 30) storm=(--rounds 5 --seconds 30)
    sync=(--clock 60 --commands 100) skew=60
fi

isolate=()
if command -v unshare >/dev/null && unshare -rn true 2>/dev/null; then
    isolate=(unshare -rn)
fi

# Qt's and GStreamer's notes on stderr say nothing about the figures.
run() { "${isolate[@]}" "$@" 2>/dev/null; }

run "$bin/tessarin-bench-drift" --minutes "$minutes"
run "$bin/tessarin-bench-drift" --minutes "$minutes" --load
run "$bin/tessarin-bench-cpu" --seconds "$seconds" --rounds "$rounds"
if [ "$quick" = false ]; then
    # The same in a real X server, program and floor sharing it. A display
    # number picked at random, so that parallel runs don't collide.
    display=":$((100 + RANDOM % 800))"
    Xvfb "$display" -screen 0 1920x1080x24 -nolisten tcp >/dev/null 2>&1 &
    xvfb_pid=$!
    trap 'kill "$xvfb_pid" 2>/dev/null || true' EXIT
    for _ in $(seq 50); do
        DISPLAY="$display" xdpyinfo >/dev/null 2>&1 && break
        sleep 0.1
    done
    DISPLAY="$display" QT_QPA_PLATFORM=xcb \
        run "$bin/tessarin-bench-cpu" --seconds "$seconds" --rounds "$rounds"
    kill "$xvfb_pid" 2>/dev/null || true
    wait "$xvfb_pid" 2>/dev/null || true
    trap - EXIT
fi
run "$bin/tessarin-bench-preview" --refreshes "$refreshes"
run "$bin/tessarin-bench-startup" --runs "$runs"
run "$bin/tessarin-bench-image" --repeats "$repeats"
run "$bin/tessarin-bench-message"
# The remote benchmarks talk to themselves over loopback, which a new
# namespace has switched off until it is brought up.
run_loopback() {
    if [ ${#isolate[@]} -gt 0 ]; then
        "${isolate[@]}" sh -c 'ip link set lo up && exec "$@"' sh "$@" 2>/dev/null
    else
        "$@" 2>/dev/null
    fi
}
run_loopback "$bin/tessarin-bench-remote" "${remote[@]}"
run_loopback "$bin/tessarin-bench-osc" "${osc[@]}"
run_loopback "$bin/tessarin-bench-remotestorm" "${storm[@]}"
# P6: the clock against the wall clock, commands to pixels and a browser
# against the stage, from the windows' XDamage events in an X server of
# their own; the program talks to its clients over loopback.
if [ -x "$bin/tessarin-bench-sync" ]; then
    display=":$((100 + RANDOM % 800))"
    Xvfb "$display" -screen 0 1920x1080x24 -nolisten tcp >/dev/null 2>&1 &
    xvfb_pid=$!
    trap 'kill "$xvfb_pid" 2>/dev/null || true' EXIT
    for _ in $(seq 50); do
        DISPLAY="$display" xdpyinfo >/dev/null 2>&1 && break
        sleep 0.1
    done
    DISPLAY="$display" QT_QPA_PLATFORM=xcb run_loopback "$bin/tessarin-bench-sync" "${sync[@]}"
    DISPLAY="$display" QT_QPA_PLATFORM=xcb run_loopback python3 "$root/bench/webskew.py" \
        "$bin/tessarin-bench-sync" "$(command -v chromium)" --seconds "$skew"
    kill "$xvfb_pid" 2>/dev/null || true
    wait "$xvfb_pid" 2>/dev/null || true
    trap - EXIT
fi
