#!/usr/bin/env bash
# Starts Tessarin as a first run would: a real X server (Xvfb), an empty
# settings store, no sound server, no network. A normal start prints nothing
# at all, on standard output or standard error.
# Usage: quietstart.sh PATH_TO_TESSARIN
set -euo pipefail

app="$1"
. "$(dirname "$0")/xsession.sh"

fail() {
    echo "FAIL: $*" >&2
    exit 1
}

start_xvfb 1600x1000 || fail "Xvfb did not start"
isolate_settings
# The private runtime folder that scripts/run.sh makes for a virtual display.
mkdir -m 700 "$work/runtime"
export XDG_RUNTIME_DIR="$work/runtime"
# A sound server that is not there, whatever this machine runs.
export PULSE_SERVER="unix:$work/no-pulse-server"
unset QT_MEDIA_BACKEND QT_LOGGING_RULES
"${offline[@]}" "$app" >"$work/stdout.log" 2>"$work/stderr.log" &
app_pid=$!
track "$app_pid"

# Past the silent update check three seconds after start.
seen=""
for _ in $(seq 45); do
    sleep 0.1
    [ -z "$seen" ] && seen="$(xdotool search --onlyvisible --name '^Tessarin .* Control$' 2>/dev/null | head -n1 || true)"
done
[ -n "$seen" ] || fail "no control window appeared"
sleep 1
kill -0 "$app_pid" 2>/dev/null || fail "the program ended by itself"

if [ -s "$work/stdout.log" ] || [ -s "$work/stderr.log" ]; then
    echo "--- standard output" >&2
    cat "$work/stdout.log" >&2
    echo "--- standard error" >&2
    cat "$work/stderr.log" >&2
    fail "a normal start printed something"
fi
echo "PASS: a normal start printed nothing"
