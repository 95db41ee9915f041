#!/usr/bin/env bash
# Starts Tessarin as a first run would: a real X server (Xvfb), an empty
# settings store, no sound server, no network. A normal start prints nothing
# at all, on standard output or standard error.
# Usage: quietstart.sh PATH_TO_TESSARIN
set -euo pipefail

app="$1"
work="$(mktemp -d)"
display=":$((100 + RANDOM % 800))"
xvfb_pid=""
app_pid=""

cleanup() {
    [ -n "$app_pid" ] && kill "$app_pid" 2>/dev/null && wait "$app_pid" 2>/dev/null || true
    [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null && wait "$xvfb_pid" 2>/dev/null || true
    rm -rf "$work"
}
trap cleanup EXIT

fail() {
    echo "FAIL: $*" >&2
    exit 1
}

Xvfb "$display" -screen 0 1600x1000x24 -nolisten tcp >"$work/xvfb.log" 2>&1 &
xvfb_pid=$!
export DISPLAY="$display"
for _ in $(seq 50); do
    xdpyinfo >/dev/null 2>&1 && break
    sleep 0.1
done

export XDG_CONFIG_HOME="$work/config" XDG_CONFIG_DIRS="$work/xdg"
# The private runtime folder that scripts/run.sh makes for a virtual display.
mkdir -m 700 "$work/runtime"
export XDG_RUNTIME_DIR="$work/runtime"
# A sound server that is not there, whatever this machine runs.
export PULSE_SERVER="unix:$work/no-pulse-server"
unset QT_QPA_PLATFORM QT_MEDIA_BACKEND QT_LOGGING_RULES
isolate=()
if unshare -rn true 2>/dev/null; then
    isolate=(unshare -rn)
fi
"${isolate[@]}" "$app" >"$work/stdout.log" 2>"$work/stderr.log" &
app_pid=$!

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
