#!/usr/bin/env bash
# Installs the Debian 12 packages Tessarin needs, skipping those already
# present. Uses sudo when not run as root.
# Usage: deps.sh           what building and running the program needs
#        deps.sh --tests   that and what the tests, benchmarks and the
#                          package build use (X servers, a browser, OSC tools,
#                          Node.js and npm for the Companion module)
set -euo pipefail

packages=(
    cmake ninja-build g++ pkg-config
    # Qt's CMake files look for it and print "Could NOT find XKB" without it.
    libxkbcommon-dev
    qt6-base-dev qt6-multimedia-dev qt6-qpa-plugins libgl1-mesa-dev libqt6network6
    qt6-httpserver-dev qt6-websockets-dev libqt6httpserver6 libqt6websockets6
    liblo-dev libfontconfig-dev
    gstreamer1.0-plugins-base gstreamer1.0-plugins-good
    fonts-dejavu-core fonts-symbola
    # scripts/run.sh's virtual display where there is none.
    xvfb xauth
)
if [ "${1:-}" = "--tests" ]; then
    packages+=(
        x11-utils xdotool imagemagick
        xserver-xorg-core xserver-xorg-video-dummy x11-xserver-utils openbox
        chromium python3 curl liblo-tools
        openssl desktop-file-utils appstream dpkg-dev file
        # tests/oscwindow.sh puts its OSC peers in network namespaces.
        iproute2
        # The sync benchmark watches the windows' XDamage events.
        libxdamage-dev
    )
    # The Companion module's tests (tests/companionmodule.sh). A Node.js
    # installed from elsewhere brings its own npm, which Debian's npm
    # package conflicts with: each is added only when its command is missing.
    command -v node >/dev/null || packages+=(nodejs)
    command -v npm >/dev/null || packages+=(npm)
fi

missing=()
for p in "${packages[@]}"; do
    if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
        missing+=("$p")
    fi
done

if [ ${#missing[@]} -eq 0 ]; then
    exit 0
fi

if [ "$(id -u)" -eq 0 ]; then
    as_root=()
elif command -v sudo >/dev/null; then
    as_root=(sudo)
else
    echo "These packages are missing and neither root nor sudo is available: ${missing[*]}" >&2
    exit 1
fi

echo "Installing: ${missing[*]}"
"${as_root[@]}" apt-get update -q
"${as_root[@]}" env DEBIAN_FRONTEND=noninteractive \
    apt-get install -y -q --no-install-recommends "${missing[@]}"
