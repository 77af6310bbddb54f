#!/usr/bin/env bash
# Installs the built program into a scratch DESTDIR as a distribution would, validates its desktop file and
# metainfo, builds the .deb, checks what it holds and declares, holds it to lintian (no error, no warning), and runs
# the program from an unpacked copy.
#     package_test.sh BUILD_DIR APP_ID
set -euo pipefail
build="$(cd "$1" && pwd)"
app_id="$2"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
fail() { echo "package test: $*" >&2; exit 1; }

DESTDIR="$work/root" cmake --install "$build" --prefix /usr > "$work/install.txt"
root="$work/root/usr"
[ -x "$root/games/zenoblast" ] || fail "no program installed"
desktop-file-validate "$root/share/applications/$app_id.desktop" || fail "desktop file"
appstreamcli validate --no-net "$root/share/metainfo/$app_id.metainfo.xml" || fail "metainfo"
grep -qx 'MimeType=application/x-zenoblast-replay;' "$root/share/applications/$app_id.desktop" \
    || fail "the desktop file does not open replays"
grep -qx 'Exec=zenoblast %f' "$root/share/applications/$app_id.desktop" || fail "the desktop file takes no file"
# The replay type as a desktop builds it: the glob and the magic reach the database.
mkdir -p "$work/mime/packages"
cp "$root/share/mime/packages/$app_id.xml" "$work/mime/packages/" || fail "no replay MIME type"
update-mime-database "$work/mime" || fail "the replay MIME type does not build"
grep -q 'application/x-zenoblast-replay:\*\.zbreplay' "$work/mime/globs2" || fail "no *.zbreplay glob"
grep -q 'ZBREPLAY' "$work/mime/magic" || fail "no replay magic"
[ -s "$root/share/man/man6/zenoblast.6.gz" ] || fail "no manual page"
# The metainfo's screenshots are the build's own: every picture it names was made and installed, at its size.
grep -o 'screenshots/[a-z]*\.png' "$root/share/metainfo/$app_id.metainfo.xml" > "$work/shots.txt"
[ -s "$work/shots.txt" ] || fail "the metainfo names no screenshot"
while read -r shot; do
    file "$root/share/zenoblast/$shot" | grep -q "PNG image data, 768 x 672" || fail "no 768 x 672 $shot installed"
done < "$work/shots.txt"
for size in 16 24 32 48 64 128 256 512; do
    [ -s "$root/share/icons/hicolor/${size}x${size}/apps/$app_id.png" ] || fail "no ${size} px icon"
done

(cd "$work" && cpack --config "$build/CPackConfig.cmake" -B "$work/deb" > "$work/cpack.txt") \
    || { cat "$work/cpack.txt"; fail "cpack"; }
deb="$(ls "$work"/deb/*.deb)"
dpkg-deb -c "$deb" > "$work/contents.txt"
for path in ./usr/games/zenoblast "./usr/share/applications/$app_id.desktop" \
    "./usr/share/metainfo/$app_id.metainfo.xml" "./usr/share/mime/packages/$app_id.xml" \
    ./usr/share/man/man6/zenoblast.6.gz \
    ./usr/share/doc/zenoblast/copyright ./usr/share/doc/zenoblast/changelog.gz \
    "./usr/share/icons/hicolor/256x256/apps/$app_id.png" ./usr/share/zenoblast/screenshots/game.png; do
    grep -q " $path\$" "$work/contents.txt" || fail "the package lacks $path"
done
depends="$(dpkg-deb -f "$deb" Depends)"
for dependency in libqt6widgets6 libc6 qt6-qpa-plugins libsdl2-2.0-0 fonts-dejavu-core; do
    [[ "$depends" == *"$dependency"* ]] || fail "the package does not depend on $dependency: $depends"
done

command -v lintian > /dev/null || fail "lintian is missing (scripts/install.sh installs it)"
# Debian's own check of a package; its errors (E:) and warnings (W:) fail the test, its notes do not.
lintian --tag-display-limit 0 "$deb" > "$work/lintian.txt" 2>&1 || true
if grep -E '^[EW]: ' "$work/lintian.txt"; then
    fail "lintian reports errors or warnings"
fi

dpkg-deb -x "$deb" "$work/unpacked"
version="$("$work/unpacked/usr/games/zenoblast" --version)"
[ "$version" = "zenoblast 0.1.0" ] || fail "the unpacked program says: $version"
echo "package test: $(basename "$deb") holds $(wc -l < "$work/contents.txt") entries; Depends: $depends"
