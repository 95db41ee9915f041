#!/usr/bin/env bash
# Builds Tessarin and runs the benchmarks (docs/performance.md).
# Usage: bench.sh [--quick]
#   full:    P1 10 min idle and 10 min loaded, P2 60 s, P3-P5 (about 23 minutes)
#   --quick: P1 1 min idle and 1 min loaded, P2 15 s, fewer repeats (under 3 minutes)
# Every benchmark uses an empty settings store of its own and the offscreen
# platform; none reaches the network. Where user namespaces are available the
# run is also put in a network namespace of its own (unshare -rn).
set -euo pipefail

root="$(cd "$(dirname "$0")/.." && pwd)"
"$root/scripts/deps.sh"
"$root/scripts/build.sh" "$root/build" >/dev/null
bin="$root/build/bench"

if [ "${1:-}" = "--quick" ]; then
    minutes=1 seconds=15 refreshes=50 runs=5 repeats=5
else
    minutes=10 seconds=60 refreshes=200 runs=15 repeats=10
fi

isolate=()
if command -v unshare >/dev/null && unshare -rn true 2>/dev/null; then
    isolate=(unshare -rn)
fi

# Qt's and GStreamer's notes on stderr say nothing about the figures.
run() { "${isolate[@]}" "$@" 2>/dev/null; }

run "$bin/tessarin-bench-drift" --minutes "$minutes"
run "$bin/tessarin-bench-drift" --minutes "$minutes" --load
run "$bin/tessarin-bench-cpu" --seconds "$seconds"
run "$bin/tessarin-bench-preview" --refreshes "$refreshes"
run "$bin/tessarin-bench-startup" --runs "$runs"
run "$bin/tessarin-bench-image" --repeats "$repeats"
# The remote benchmarks talk to themselves over loopback, which a new
# namespace has switched off until it is brought up.
run_loopback() {
    if [ ${#isolate[@]} -gt 0 ]; then
        "${isolate[@]}" sh -c 'ip link set lo up && exec "$@"' sh "$@" 2>/dev/null
    else
        "$@" 2>/dev/null
    fi
}
run_loopback "$bin/tessarin-bench-remote" --rounds "$runs"
run_loopback "$bin/tessarin-bench-osc" --seconds "$seconds"
