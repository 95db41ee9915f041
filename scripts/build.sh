#!/usr/bin/env bash
# Configures and builds Tessarin. Usage: build.sh BUILD_DIR [cmake options...]
set -euo pipefail

root="$(cd "$(dirname "$0")/.." && pwd)"
build_dir="$1"
shift

extra=()
# CI holds the code to a warning-free build.
if [ "${CI:-}" = "true" ]; then
    extra+=(-DTESSARIN_WERROR=ON)
fi

cmake -S "$root" -B "$build_dir" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo "${extra[@]}" "$@"
cmake --build "$build_dir" --parallel "$(nproc)"
