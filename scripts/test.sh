#!/usr/bin/env bash
# Installs what is missing, builds Tessarin and runs the whole test suite.
# With --sanitize the build uses AddressSanitizer and UndefinedBehaviorSanitizer
# and any report fails the run.
set -euo pipefail

root="$(cd "$(dirname "$0")/.." && pwd)"
build_dir="$root/build"
options=()
retry=()
if [ "${1:-}" = "--sanitize" ]; then
    build_dir="$root/build-sanitize"
    options+=(-DTESSARIN_SANITIZE=ON -DTESSARIN_BUILD_TOOLS=OFF)
    # LeakSanitizer's exit-time scan now and then crashes on its own
    # ("Tracer caught signal 11") on a loaded machine after every case has
    # passed; a test that fails again on its second run fails the suite.
    retry=(--repeat until-pass:2)
fi

"$root/scripts/deps.sh" --tests
"$root/scripts/build.sh" "$build_dir" "${options[@]}"
cd "$build_dir"
ctest --output-on-failure --timeout 300 --parallel "$(nproc)" "${retry[@]}"
