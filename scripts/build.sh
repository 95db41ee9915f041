#!/usr/bin/env bash
# Configures and builds Tessarin.
# Usage: build.sh BUILD_DIR [--target NAME]... [cmake options...]
# Without --target every target is built (the program, tests, tools).
set -euo pipefail

root="$(cd "$(dirname "$0")/.." && pwd)"
build_dir="$1"
shift

configure=()
targets=()
while [ $# -gt 0 ]; do
    if [ "$1" = "--target" ] && [ $# -ge 2 ]; then
        targets+=(--target "$2")
        shift 2
    else
        configure+=("$1")
        shift
    fi
done

# CI holds the code to a warning-free build.
if [ "${CI:-}" = "true" ]; then
    configure+=(-DTESSARIN_WERROR=ON)
fi

cmake -S "$root" -B "$build_dir" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo "${configure[@]}"
cmake --build "$build_dir" --parallel "$(nproc)" "${targets[@]}"
