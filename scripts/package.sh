#!/usr/bin/env bash
# Installs what is missing, makes a release build and packs it as a Debian
# package. Prints the path of the .deb. Usage: package.sh [BUILD_DIR]
set -euo pipefail

root="$(cd "$(dirname "$0")/.." && pwd)"
build_dir="${1:-$root/build-package}"

"$root/scripts/deps.sh" --tests
"$root/scripts/build.sh" "$build_dir" -DCMAKE_BUILD_TYPE=Release \
    -DTESSARIN_BUILD_TESTS=OFF -DTESSARIN_BUILD_TOOLS=OFF
cd "$build_dir"
rm -f tessarin_*.deb
cpack -G DEB
echo "Debian package: $(ls "$build_dir"/tessarin_*.deb)"
