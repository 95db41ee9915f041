#!/usr/bin/env bash
# Runs Tessarin in a real X server (Xvfb, one screen) and drives it only from
# outside, as a person would: keys through xdotool, eyes through screenshots.
# Usage: realwindow.sh PATH_TO_TESSARIN
set -euo pipefail

app="$1"
. "$(dirname "$0")/xsession.sh"

fail() {
    echo "FAIL: $*" >&2
    cp "$work"/*.png "${REALWINDOW_KEEP:-/nonexistent}" 2>/dev/null || true
    exit 1
}

start_xvfb 1600x1000 || fail "Xvfb did not start"
isolate_settings
"${offline[@]}" "$app" >"$work/app.log" 2>&1 &
app_pid=$!
track "$app_pid"

control="$(wait_window '^Tessarin .* Control$')" || fail "no control window"
output="$(wait_window '^Tessarin .* Output$')" || fail "no output window"

# One screen: the output is an ordinary 800 x 500 window.
eval "$(xdotool getwindowgeometry --shell "$output")"
[ "$WIDTH" = 800 ] && [ "$HEIGHT" = 500 ] || fail "output is ${WIDTH}x${HEIGHT}, not 800x500"

eval "$(xdotool getwindowgeometry --shell "$control")"
cx=$X cy=$Y cw=$WIDTH ch=$HEIGHT
eval "$(xdotool getwindowgeometry --shell "$output")"
ox=$X oy=$Y ow=$WIDTH oh=$HEIGHT
# On the one screen the output opens beside the control window, not on it.
[ $((ox + ow)) -le "$cx" ] || [ "$ox" -ge $((cx + cw)) ] ||
    [ $((oy + oh)) -le "$cy" ] || [ "$oy" -ge $((cy + ch)) ] ||
    fail "the output (${ow}x${oh}+${ox}+${oy}) covers the control window (${cw}x${ch}+${cx}+${cy})"

shot() { import -window root "$work/$1.png"; }
# The control window's big time label, under its title row.
label() { convert "$work/$1.png" -crop "${cw}x90+${cx}+$((cy + 50))" +repage "$work/$1-label.png"; }
same() { [ "$(compare -metric AE "$work/$1-label.png" "$work/$2-label.png" null: 2>&1 || true)" = 0 ]; }
# Pixels of one colour (as ImageMagick names it in a histogram) on the output.
output_pixels() {
    convert "$work/$1.png" -crop "${ow}x${oh}+${ox}+${oy}" +repage -format %c histogram:info:- |
        awk -v colour="$2" '$0 ~ colour { n += $1 } END { print n + 0 }'
}
green_pixels() { output_pixels "$1" '#00CC00'; }
press() {
    xdotool windowfocus --sync "$control"
    xdotool key "$1"
    sleep 0.3
}

shot start; label start

press space
sleep 2.2
shot running; label running
same start running && fail "the time did not move after Space"
[ "$(green_pixels running)" -gt 500 ] || fail "no timer in the normal colour on the output"

press space
shot paused1; label paused1
sleep 1.3
shot paused2; label paused2
same paused1 paused2 || fail "the time moved after the second Space"

press r
shot reset; label reset
same start reset || fail "R did not reset to the start value"

press Up
shot up; label up
same start up && fail "Up did not add a minute"
press Down
shot down; label down
same start down || fail "Down did not take the minute away"

# A message typed and pushed with Return leaves the field: the next Space
# reaches the timer and is not typed into the message.
press space
xdotool mousemove --window "$control" 190 524 click 1
sleep 0.3
xdotool type --delay 50 "Hi"
xdotool key Return
sleep 0.3
xdotool key space
sleep 0.3
shot pushed1; label pushed1
# The message in its default yellow proves the text went into the field.
[ "$(output_pixels pushed1 '#FFFF00')" -gt 20 ] || fail "the message did not reach the output"
sleep 1.3
shot pushed2; label pushed2
same pushed1 pushed2 || fail "the time ran on after Space: it went into the message field"

# The settings dialog is modal; the show keys still reach the timer.
xdotool mousemove --window "$control" 490 23 click 1
settings="$(wait_window '^Settings$')" || fail "no settings dialog"
# Out of the way of the control window's time label, which the checks read.
xdotool windowmove --sync "$settings" 1150 450
xdotool windowfocus --sync "$settings"
sleep 0.3
shot dialog1; label dialog1
xdotool key Up
sleep 0.3
shot dialog2; label dialog2
same dialog1 dialog2 && fail "Up did not add a minute while the settings dialog was open"
xdotool key Escape
sleep 0.3
[ -z "$(find_window '^Settings$')" ] || fail "Escape did not close the settings dialog"

press o
sleep 0.5
[ -z "$(find_window '^Tessarin .* Output$')" ] || fail "the output window is still shown after O"

kill -0 "$app_pid" || fail "the program ended by itself"
echo "real-window run passed"
