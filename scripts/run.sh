#!/usr/bin/env bash
# Installs what is missing, builds Tessarin and starts it.
set -euo pipefail

root="$(cd "$(dirname "$0")/.." && pwd)"
"$root/scripts/deps.sh"
"$root/scripts/build.sh" "$root/build"

app="$root/build/src/tessarin"
if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
    echo "No display found: starting Tessarin on a virtual display (xvfb-run)."
    exec xvfb-run -a -s "-screen 0 1920x1080x24" "$app"
fi
exec "$app"
