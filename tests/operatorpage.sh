#!/usr/bin/env bash
# The operator page in headless Chromium, driven by taps, against the
# program's remote service; the checks are in operatorcheck.py.
# Usage: operatorpage.sh PATH_TO_WEBVIEWHOST
set -euo pipefail

chromium="$(command -v chromium || command -v chromium-browser || true)"
if [ -z "$chromium" ]; then
    echo "SKIP: chromium is not installed (scripts/deps.sh installs it)"
    exit 77
fi
command -v python3 >/dev/null || { echo "FAIL: python3 is missing (see scripts/deps.sh)" >&2; exit 1; }
exec python3 "$(dirname "$0")/operatorcheck.py" "$1" "$chromium"
