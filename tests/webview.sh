#!/usr/bin/env bash
# The web view page in headless Chromium against the program's remote
# service; the checks themselves are in webviewcheck.py.
# Usage: webview.sh PATH_TO_WEBVIEWHOST
set -euo pipefail

chromium="$(command -v chromium || command -v chromium-browser || true)"
if [ -z "$chromium" ]; then
    echo "SKIP: chromium is not installed (scripts/deps.sh installs it)"
    exit 77
fi
for tool in python3 convert; do
    command -v "$tool" >/dev/null || { echo "FAIL: $tool is missing (see scripts/deps.sh)" >&2; exit 1; }
done
exec python3 "$(dirname "$0")/webviewcheck.py" "$1" "$chromium"
