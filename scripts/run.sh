#!/usr/bin/env bash
# Installs what is missing, builds the program and starts it. Prints one line
# of its own; what the installation and the build print goes to a log, shown
# only when a step fails.
set -euo pipefail

root="$(cd "$(dirname "$0")/.." && pwd)"
build_dir="$root/build"
log="$build_dir/run.log"
app="$build_dir/src/app/tessarin"

virtual=false
if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
    virtual=true
    echo "Preparing Tessarin (log: $log), then starting it on a virtual display (xvfb-run)."
else
    echo "Preparing Tessarin (log: $log), then starting it."
fi

mkdir -p "$build_dir"
if ! { "$root/scripts/deps.sh" && "$root/scripts/build.sh" "$build_dir" --target tessarin; } \
    >"$log" 2>&1 </dev/null; then
    echo "Preparing Tessarin failed; the end of $log:" >&2
    tail -n 30 "$log" >&2
    exit 1
fi

if [ "$virtual" = false ]; then
    exec "$app"
fi

# Without a desktop session nobody made the per-user runtime folder; Qt
# wants one, private to the user.
if [ -z "${XDG_RUNTIME_DIR:-}" ]; then
    XDG_RUNTIME_DIR="$(mktemp -d "${TMPDIR:-/tmp}/tessarin-runtime.XXXXXX")"
    export XDG_RUNTIME_DIR
    trap 'rm -rf "$XDG_RUNTIME_DIR"' EXIT
fi
xvfb-run -a -s "-screen 0 1920x1080x24" "$app"
