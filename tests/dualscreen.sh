#!/usr/bin/env bash
# Runs Tessarin on a real X server with two heads (Xorg's dummy driver, with
# openbox as the desktop's window manager), turns the stage head off and on
# again with xrandr in the middle of a countdown, and checks from outside
# where the windows are after each step and that the time kept moving.
# Exits 77 (skipped) where Xorg cannot be started here.
# Usage: dualscreen.sh PATH_TO_TESSARIN
set -euo pipefail

app="$1"
. "$(dirname "$0")/xsession.sh"

skip() {
    echo "SKIP: $*"
    exit 77
}

fail() {
    echo "FAIL: $*" >&2
    cp "$work"/*.png "$work"/*.log "${DUALSCREEN_KEEP:-/nonexistent}" 2>/dev/null || true
    exit 1
}

for tool in Xorg xrandr xdotool openbox import compare xdpyinfo; do
    command -v "$tool" >/dev/null || skip "$tool is not installed (scripts/deps.sh installs it)"
done
[ -e /usr/lib/xorg/modules/drivers/dummy_drv.so ] ||
    skip "Xorg's dummy driver is not installed (xserver-xorg-video-dummy)"
# Xorg takes a configuration from a temporary folder only from root.
[ "$(id -u)" -eq 0 ] || skip "Xorg with a configuration of its own needs root"

# One dummy card with its virtual outputs; the second head is switched on
# with xrandr below. No input devices and no VT of the machine are touched.
mkdir -p "$work/xorg.conf.d"
cat >"$work/xorg.conf" <<'EOF'
Section "ServerFlags"
    Option "AutoAddDevices" "false"
    Option "AutoEnableDevices" "false"
    Option "AllowMouseOpenFail" "true"
    Option "DontVTSwitch" "true"
EndSection
Section "Device"
    Identifier "card"
    Driver "dummy"
    VideoRam 256000
EndSection
Section "Monitor"
    Identifier "monitor"
    HorizSync 5.0-1000.0
    VertRefresh 5.0-200.0
EndSection
Section "Screen"
    Identifier "screen"
    Device "card"
    Monitor "monitor"
    DefaultDepth 24
    SubSection "Display"
        Depth 24
        Virtual 3200 1000
    EndSubSection
EndSection
EOF

Xorg "$display" -config "$work/xorg.conf" -configdir "$work/xorg.conf.d" \
    -noreset -nolisten tcp -novtswitch -sharevts -logfile "$work/xorg.log" \
    >"$work/xorg.out" 2>&1 &
xorg_pid=$!
track "$xorg_pid"
export DISPLAY="$display"
for _ in $(seq 100); do
    xdpyinfo >/dev/null 2>&1 && break
    kill -0 "$xorg_pid" 2>/dev/null || skip "Xorg did not start here: $(tail -n 3 "$work/xorg.out" | tr '\n' ' ')"
    sleep 0.1
done
xdpyinfo >/dev/null 2>&1 || skip "Xorg did not answer within 10 s"

# Two heads of 1600 x 1000 side by side: the operator's on the left, the
# stage screen on the right.
mode=(1600x1000 133.25 1600 1648 1680 1760 1000 1003 1009 1031 +hsync -vsync)
xrandr --newmode "${mode[@]}"
xrandr --addmode DUMMY0 1600x1000
xrandr --addmode DUMMY1 1600x1000
stage_on() { xrandr --fb 3200x1000 --output DUMMY0 --mode 1600x1000 --pos 0x0 \
    --output DUMMY1 --mode 1600x1000 --pos 1600x0; }
stage_off() { xrandr --output DUMMY1 --off --fb 1600x1000; }
stage_on
[ "$(xrandr --listmonitors | head -n1)" = "Monitors: 2" ] || fail "no second head: $(xrandr --listmonitors)"

openbox --sm-disable >"$work/openbox.log" 2>&1 &
track $!
sleep 0.5

isolate_settings
"${offline[@]}" "$app" >"$work/app.log" 2>&1 &
app_pid=$!
track "$app_pid"

geometry() {
    local id
    id="$(find_window "$1")"
    [ -n "$id" ] || { echo "hidden"; return; }
    eval "$(xdotool getwindowgeometry --shell "$id")"
    echo "${WIDTH}x${HEIGHT}+${X}+${Y}"
}
# Waits up to 5 s for the output window to reach a geometry that `$1` accepts.
wait_output() {
    for _ in $(seq 50); do
        "$1" "$(geometry '^Tessarin .* Output$')" && return 0
        sleep 0.1
    done
    return 1
}

control="$(wait_window '^Tessarin .* Control$')" || fail "no control window"
wait_window '^Tessarin .* Output$' >/dev/null || fail "no output window"

full_on_stage() { [ "$1" = "1600x1000+1600+0" ]; }
# An ordinary window on the operator's head that leaves the control window free.
beside_control() {
    [ "$1" != hidden ] || return 1
    local w h x y
    IFS='x+' read -r w h x y <<<"$1"
    [ "$x" -ge 0 ] && [ "$y" -ge 0 ] && [ $((x + w)) -le 1600 ] && [ $((y + h)) -le 1000 ] || return 1
    [ "$w" -ge 320 ] && [ "$h" -ge 200 ] || return 1
    [ $((x + w)) -le "$cx" ] || [ "$x" -ge $((cx + cw)) ] ||
        [ $((y + h)) -le "$cy" ] || [ "$y" -ge $((cy + ch)) ]
}
is_hidden() { [ "$1" = hidden ]; }

wait_output full_on_stage || fail "output not full screen on the stage head: $(geometry '^Tessarin .* Output$')"
eval "$(xdotool getwindowgeometry --shell "$control")"
cx=$X cy=$Y cw=$WIDTH ch=$HEIGHT
[ $((cx + cw)) -le 1600 ] || fail "control window not on the operator's head: ${cw}x${ch}+${cx}+${cy}"

shot() { import -window root "$work/$1.png"; }
# The control window's big time label, under its title row.
label() { convert "$work/$1.png" -crop "${cw}x90+${cx}+$((cy + 50))" +repage "$work/$1-label.png"; }
same() { [ "$(compare -metric AE "$work/$1-label.png" "$work/$2-label.png" null: 2>&1 || true)" = 0 ]; }
# Two pictures of the label 1.3 s apart must differ.
time_moves() {
    shot "$1-a"; label "$1-a"
    sleep 1.3
    shot "$1-b"; label "$1-b"
    ! same "$1-a" "$1-b"
}
press() {
    xdotool windowactivate --sync "$control" 2>/dev/null || xdotool windowfocus --sync "$control"
    xdotool key "$1"
    sleep 0.3
}

press space
time_moves started || fail "the countdown did not start"

# The stage head goes dark mid-countdown.
stage_off
wait_output beside_control ||
    fail "after the loss the output is $(geometry '^Tessarin .* Output$'), control ${cw}x${ch}+${cx}+${cy}"
time_moves lost || fail "the time stopped when the stage head went off"

# And comes back: the output returns to it full screen by itself.
stage_on
wait_output full_on_stage ||
    fail "after the return the output is $(geometry '^Tessarin .* Output$')"
time_moves back || fail "the time stopped when the stage head came back"

# One press of O hides it, the next one brings it back to the stage.
press o
wait_output is_hidden || fail "O did not hide the output at once"
press o
wait_output full_on_stage || fail "the second O did not show the output on the stage"

kill -0 "$app_pid" || fail "the program ended by itself"

# Never full screen over the control window.
move_control() {
    xdotool windowmove --sync "$control" "$1" "$2" 2>/dev/null || xdotool windowmove "$control" "$1" "$2"
    sleep 0.8
    eval "$(xdotool getwindowgeometry --shell "$control")"
    cx=$X cy=$Y cw=$WIDTH ch=$HEIGHT
}
full_on_operator() { [ "$1" = "1600x1000+0+0" ]; }
# Full screen on the head the control window is not on.
full_away_from_control() {
    if [ $((cx + cw / 2)) -ge 1600 ]; then full_on_operator "$1"; else full_on_stage "$1"; fi
}

# (a) The control window dragged onto the stage: the output leaves for the
# other head; O twice there; dragged back, O twice; the stage head off.
move_control 1700 100
wait_output full_away_from_control || fail "(a) output over the control window on the stage head: $(geometry '^Tessarin .* Output$')"
press o; press o
wait_output full_away_from_control || fail "(a) O twice put the output over the control window"
move_control 100 100
wait_output full_on_stage || fail "(a) output not back on the stage: $(geometry '^Tessarin .* Output$')"
press o; press o
wait_output full_on_stage || fail "(a) O twice did not show the output on the stage"
stage_off
wait_output beside_control || fail "(a) after the loss the output is $(geometry '^Tessarin .* Output$')"
stage_on
wait_output full_on_stage || fail "(a) the output did not return to the stage"

# (b) The control window on the stage head when it goes off; the window
# manager leaves it where the head was; the head comes back.
move_control 1700 100
wait_output full_on_operator || fail "(b) output not on the operator's head: $(geometry '^Tessarin .* Output$')"
stage_off
sleep 1
stage_on
sleep 1
eval "$(xdotool getwindowgeometry --shell "$control")"
cx=$X cy=$Y cw=$WIDTH ch=$HEIGHT
wait_output full_away_from_control ||
    fail "(b) output $(geometry '^Tessarin .* Output$') with the control window at ${cw}x${ch}+${cx}+${cy}"
move_control 100 100
wait_output full_on_stage || fail "(b) output not back on the stage"
kill -0 "$app_pid" || fail "the program ended by itself"
kill "$app_pid"; wait "$app_pid" 2>/dev/null || true

# An explicit output screen that goes and comes back.
printf '[stage]\nscreenName=DUMMY1\naskBeforeQuit=false\n' >>"$XDG_CONFIG_HOME/Tessarin/Tessarin.conf"
"${offline[@]}" "$app" >"$work/app2.log" 2>&1 &
app_pid=$!
track "$app_pid"
control="$(wait_window '^Tessarin .* Control$')" || fail "no control window on the second start"
sleep 0.5
eval "$(xdotool getwindowgeometry --shell "$control")"
cx=$X cy=$Y cw=$WIDTH ch=$HEIGHT
wait_output full_on_stage || fail "output not on the chosen screen: $(geometry '^Tessarin .* Output$')"
stage_off
wait_output beside_control || fail "chosen screen gone: the output is $(geometry '^Tessarin .* Output$')"
stage_on
wait_output full_on_stage || fail "the output did not return to its chosen screen"
kill -0 "$app_pid" || fail "the program ended by itself"
echo "two-head run passed"
