#!/usr/bin/env bash
# The Companion module (integrations/companion): its packages as locked, the
# manifest check, its tests against the built program, and the package
# Companion imports.
# Usage: companionmodule.sh PATH_TO_TESSARIN
set -euo pipefail

module="$(cd "$(dirname "$0")/../integrations/companion" && pwd)"
for tool in node npm; do
    if ! command -v "$tool" >/dev/null; then
        echo "SKIP: $tool is not installed (scripts/deps.sh --tests installs it)"
        exit 77
    fi
done
major="$(node -p 'process.versions.node.split(".")[0]')"
[ "$major" -ge 18 ] || { echo "FAIL: the module needs Node.js 18 or later, this is $(node --version)" >&2; exit 1; }

cd "$module"
# npm ci starts from nothing each time; the stamp skips it while the
# installed packages are those of this lock file.
stamp="node_modules/.tessarin-lock.sha256"
lock_sum="$(sha256sum package-lock.json | cut -d' ' -f1)"
if [ ! -f "$stamp" ] || [ "$(cat "$stamp")" != "$lock_sum" ]; then
    npm ci --no-audit --no-fund --loglevel=error
    echo "$lock_sum" >"$stamp"
fi

npx --no-install companion-module-check
npx --no-install prettier --check .
TESSARIN_BINARY="$1" node --test test/*.test.js

npm run --silent package >package.log 2>&1 || { cat package.log >&2; exit 1; }
version="$(node -p 'require("./package.json").version')"
listing="$(tar tzf "tessarin-$version.tgz")"
for entry in pkg/main.js pkg/package.json pkg/companion/manifest.json pkg/companion/HELP.md; do
    grep -qx "$entry" <<<"$listing" || { echo "FAIL: tessarin-$version.tgz lacks $entry" >&2; exit 1; }
done
echo "Companion module: tessarin-$version.tgz written"
