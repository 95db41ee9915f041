#!/usr/bin/env bash
# Runs Tessarin in a real X server with OSC switched on in its own settings
# store, and drives it from outside with liblo's command-line tools: oscsend
# starts the countdown, oscdump receives the feedback. Everything runs in a
# network namespace of its own, so the only network is loopback and no port
# of the machine is taken.
# Usage: oscwindow.sh PATH_TO_TESSARIN
set -euo pipefail

app="$1"
if [ -z "${OSCWINDOW_ISOLATED:-}" ]; then
    if ! unshare -rn true 2>/dev/null; then
        echo "network namespaces are not available here; skipping" >&2
        exit 77
    fi
    OSCWINDOW_ISOLATED=1 exec unshare -rn "$0" "$@"
fi
ip link set lo up

. "$(dirname "$0")/xsession.sh"
port=$((20000 + RANDOM % 20000))
feedback_port=$((port + 1))

fail() {
    echo "FAIL: $*" >&2
    echo "--- feedback received:" >&2
    cat "$work/feedback.log" >&2 || true
    cp "$work"/*.png "${REALWINDOW_KEEP:-/nonexistent}" 2>/dev/null || true
    exit 1
}

start_xvfb 1600x1000 || fail "Xvfb did not start"

# OSC on, this computer only, feedback to the dump below.
isolate_settings
mkdir -p "$XDG_CONFIG_HOME/Tessarin"
cat >"$XDG_CONFIG_HOME/Tessarin/Tessarin.conf" <<EOF
[remote]
oscEnabled=true
oscPort=$port
oscLocalOnly=true
oscFeedbackHost=127.0.0.1
oscFeedbackPort=$feedback_port
EOF

oscdump -L "$feedback_port" >"$work/feedback.log" 2>&1 &
track $!
"$app" >"$work/app.log" 2>&1 &
app_pid=$!
track "$app_pid"

# Waits up to five seconds for a line of feedback matching $1, among those
# received since the last mark.
since=0
mark() { since="$(wc -l <"$work/feedback.log")"; }
wait_feedback() {
    for _ in $(seq 50); do
        tail -n +"$((since + 1))" "$work/feedback.log" | grep -qE "$1" && return 0
        sleep 0.1
    done
    return 1
}
# oscdump writes "TIMETAG /path types args", strings in quotes.
last_seconds() { grep -E ' /tessarin/seconds i ' "$work/feedback.log" | tail -n1 | awk '{ print $4 }'; }

control="$(wait_window '^Tessarin .* Control$')" || fail "no control window"
wait_window '^Tessarin .* Output$' >/dev/null || fail "no output window"
# On one screen the output opens beside the control window, never over it.
sleep 0.5
eval "$(xdotool getwindowgeometry --shell "$control")"
cx=$X cy=$Y cw=$WIDTH
shot() { import -window root "$work/$1.png"; }
label() { convert "$work/$1.png" -crop "${cw}x90+${cx}+$((cy + 50))" +repage "$work/$1-label.png"; }
same() { [ "$(compare -metric AE "$work/$1-label.png" "$work/$2-label.png" null: 2>&1 || true)" = 0 ]; }

# On start the feedback destination hears the whole state once.
wait_feedback ' /tessarin/running i 0' || fail "no feedback after start-up"

mark
oscsend 127.0.0.1 "$port" /tessarin/set i 600
wait_feedback ' /tessarin/time s "10:00"' || fail "set 600 did not show as 10:00"
shot set; label set

# Wrong types and unknown addresses change nothing.
oscsend 127.0.0.1 "$port" /tessarin/set s ninety
oscsend 127.0.0.1 "$port" /tessarin/explode
mark
oscsend 127.0.0.1 "$port" /tessarin/start
wait_feedback ' /tessarin/running i 1' || fail "start did not report running"
sleep 2.2
shot running; label running
same set running && fail "the control window's time did not move after /tessarin/start"
seconds="$(last_seconds)"
[ -n "$seconds" ] && [ "$seconds" -lt 600 ] && [ "$seconds" -ge 596 ] ||
    fail "feedback seconds $seconds, not a second or two below 600"

mark
oscsend 127.0.0.1 "$port" /tessarin/pause
wait_feedback ' /tessarin/running i 0' || fail "pause did not report"
# A whole-number float works as an int, as many desks send them.
mark
oscsend 127.0.0.1 "$port" /tessarin/set f 120.0
wait_feedback ' /tessarin/seconds i 120' || fail "set f 120.0 did not set two minutes"
mark
oscsend 127.0.0.1 "$port" /tessarin/message s "Five minutes"
wait_feedback ' /tessarin/message s "Five minutes"' || fail "the message was not reported"

kill -0 "$app_pid" || fail "the program ended by itself"
echo "OSC real-window run passed"
