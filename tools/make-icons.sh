#!/usr/bin/env bash
# Renders the logo and the window-system icons from the SVG sources in
# resources/art. The PNGs and the .ico are committed, so only changing the
# art needs this: rsvg-convert (Debian: librsvg2-bin), python3 and a build.
set -euo pipefail

root="$(cd "$(dirname "$0")/.." && pwd)"
art="$root/resources/art"
icons="$root/resources/icons"
sizes=(16 32 48 64 128 256)

mkdir -p "$root/resources/assets" "$icons"

rsvg-convert -w 646 -h 646 "$art/tessarin-mark.svg" \
    -o "$root/resources/assets/TESSARIN LOGO DESKTOP NO BACKGROUND.png"

# The control window's header draws the logo at 28 px (56 on a screen of
# twice the density): copies at those sizes, scaled as Qt's icons scale the
# full logo, so that the header need not decode all of it. Needs a build of
# the tools (build/tools/tessarin-scale-logo).
for n in 28 56; do
    QT_QPA_PLATFORM=offscreen "$root/build/tools/tessarin-scale-logo" \
        "$root/resources/assets/TESSARIN LOGO DESKTOP NO BACKGROUND.png" "$n" \
        "$root/resources/assets/tessarin-header-$n.png"
done

for n in "${sizes[@]}"; do
    # The full drawing turns to mush at 16 pixels; that size has its own.
    source="$art/tessarin-mark.svg"
    if [ -f "$art/tessarin-mark-$n.svg" ]; then
        source="$art/tessarin-mark-$n.svg"
    fi
    rsvg-convert -w "$n" -h "$n" "$source" -o "$icons/tessarin-$n.png"
done

# An .ico of PNG entries (allowed since Windows Vista), smallest first.
python3 - "$icons/tessarin.ico" "${sizes[@]/#/$icons/tessarin-}" <<'PY'
import struct
import sys

out, files = sys.argv[1], [f + ".png" for f in sys.argv[2:]]
images = [open(f, "rb").read() for f in files]
offset = 6 + 16 * len(images)
directory = struct.pack("<HHH", 0, 1, len(images))
for data in images:
    width, height = struct.unpack(">II", data[16:24])
    directory += struct.pack("<BBBBHHII", width % 256, height % 256, 0, 0, 1, 32,
                             len(data), offset)
    offset += len(data)
with open(out, "wb") as f:
    f.write(directory + b"".join(images))
PY
