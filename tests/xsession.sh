# Shared by the scripts that run Tessarin on a real X server: a work folder,
# a trap that ends every process they started (newest first, so the program
# goes before the server it draws on), a virtual display and look-ups of
# windows by title. Source it after `set -euo pipefail`.

work="$(mktemp -d)"
display=":$((100 + RANDOM % 800))"
tracked=()

# Ends PID with the script.
track() { tracked+=("$1"); }

cleanup() {
    local i pid
    for ((i = ${#tracked[@]} - 1; i >= 0; i--)); do
        pid="${tracked[i]}"
        kill "$pid" 2>/dev/null && wait "$pid" 2>/dev/null || true
    done
    rm -rf "$work"
}
trap cleanup EXIT

# Waits up to five seconds for the X server on $DISPLAY to answer.
wait_display() {
    for _ in $(seq 50); do
        xdpyinfo >/dev/null 2>&1 && return 0
        sleep 0.1
    done
    return 1
}

# start_xvfb WIDTHxHEIGHT: one screen of that size on $display.
start_xvfb() {
    Xvfb "$display" -screen 0 "$1x24" -nolisten tcp >"$work/xvfb.log" 2>&1 &
    track $!
    export DISPLAY="$display"
    wait_display
}

# The program's settings live in the test's own folder.
isolate_settings() {
    export XDG_CONFIG_HOME="$work/config" XDG_CONFIG_DIRS="$work/xdg"
    unset QT_QPA_PLATFORM
}

# A prefix that keeps a command off every network but loopback (and its
# silent update check off the network), where the system lets us.
offline=()
if unshare -rn true 2>/dev/null; then
    offline=(unshare -rn)
fi

find_window() { xdotool search --onlyvisible --name "$1" 2>/dev/null | head -n1; }

# Prints the id of the first visible window whose title matches $1, waiting
# up to ten seconds for it.
wait_window() {
    local id
    for _ in $(seq 100); do
        id="$(find_window "$1")"
        [ -n "$id" ] && { echo "$id"; return 0; }
        sleep 0.1
    done
    return 1
}
