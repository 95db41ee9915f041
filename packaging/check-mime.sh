#!/usr/bin/env bash
# Compiles the show file's mime type into a scratch database and checks that
# it claims *.tessarin-show as a kind of JSON. (No content match: JSON keys
# come in any order, so the format name has no fixed place in the file.)
# Usage: check-mime.sh UPDATE_MIME_DATABASE TYPE_XML
set -euo pipefail

update="$1" xml="$2"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/mime/packages"
cp "$xml" "$work/mime/packages/"
"$update" "$work/mime" 2>"$work/errors"
# It always notes that the scratch folder is not searched; anything about
# the file itself is a failure.
if grep -qiE 'error|warn|invalid|unknown|\*\*\*' "$work/errors"; then
    cat "$work/errors"
    exit 1
fi
grep -q '^[0-9]*:application/x-tessarin-show:\*\.tessarin-show$' "$work/mime/globs2" ||
    { echo "globs2 lacks *.tessarin-show"; cat "$work/mime/globs2"; exit 1; }
grep -q '^application/x-tessarin-show application/json$' "$work/mime/subclasses" ||
    { echo "not a kind of JSON"; exit 1; }
echo "application/x-tessarin-show: glob and parent as expected"
