#!/usr/bin/env bash
# Builds the Debian package of a build folder into a temporary folder and
# checks its control fields and its file list.
# Usage: check-deb.sh CPACK BUILD_DIR VERSION APP_ID
set -euo pipefail

cpack="$1" build_dir="$2" version="$3" app_id="$4"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT

if ! "$cpack" -G DEB --config "$build_dir/CPackConfig.cmake" -B "$work" >"$work/cpack.log" 2>&1; then
    cat "$work/cpack.log"
    exit 1
fi
debs=("$work"/tessarin_*.deb)
if [ ! -f "${debs[0]}" ]; then
    echo "no tessarin_*.deb in the cpack output"
    cat "$work/cpack.log"
    exit 1
fi
deb="${debs[0]}"

problems=0
problem() {
    echo "FAIL: $*"
    problems=$((problems + 1))
}

field() { dpkg-deb -f "$deb" "$1"; }
expect_field() {
    local got
    got="$(field "$1")"
    [ "$got" = "$2" ] || problem "$1 is '$got', expected '$2'"
}
expect_field Package tessarin
expect_field Version "$version"
expect_field Maintainer Quillmark
expect_field Section video
expect_field Priority optional
expect_field Architecture "$(dpkg --print-architecture)"

# Package names only, without version constraints or alternatives.
depends="$(field Depends | tr ',|' '\n\n' | sed -e 's/(.*)//' -e 's/[[:space:]]//g')"
# libc6 only comes from dpkg-shlibdeps: its absence means it did not run.
for p in libc6 libqt6core6 libqt6gui6 libqt6widgets6 libqt6network6 libqt6multimedia6 \
    libqt6httpserver6 libqt6websockets6 liblo7 \
    qt6-qpa-plugins gstreamer1.0-plugins-base gstreamer1.0-plugins-good fonts-dejavu-core \
    fonts-symbola; do
    grep -qx -- "$p" <<<"$depends" || problem "Depends lacks $p"
done
# A package named by hand that dpkg-shlibdeps also finds would be listed twice.
for p in $(sort <<<"$depends" | uniq -d); do
    problem "Depends names $p twice"
done

listing="$(dpkg-deb -c "$deb")"
files="$(awk '{print $NF}' <<<"$listing")"
expect_file() {
    grep -qx -- "$1" <<<"$files" || problem "package lacks $1"
}
expect_file ./usr/bin/tessarin
expect_file ./usr/lib/tessarin/libtessarin_sound.so
expect_file "./usr/share/applications/$app_id.desktop"
expect_file "./usr/share/metainfo/$app_id.metainfo.xml"
expect_file "./usr/share/mime/packages/$app_id.xml"
expect_file "./usr/share/icons/hicolor/scalable/apps/$app_id.svg"
expect_file ./usr/share/doc/tessarin/copyright
for n in 16 32 48 64 128 256; do
    expect_file "./usr/share/icons/hicolor/${n}x${n}/apps/$app_id.png"
done
grep -q '^-rwxr-xr-x .* \./usr/bin/tessarin$' <<<"$listing" || problem "/usr/bin/tessarin is not executable"
stray="$(grep -v -e '^\./$' -e '^\./usr/' <<<"$files" || true)"
[ -z "$stray" ] || problem "files outside /usr: $stray"

if [ "$problems" -ne 0 ]; then
    dpkg-deb -I "$deb"
    echo "$listing"
    exit 1
fi
echo "$(basename "$deb"): fields and $(wc -l <<<"$files") entries as expected"
