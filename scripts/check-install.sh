#!/usr/bin/env bash
# Installs the build into a temporary prefix, checks what a desktop reads
# (menu entry, metainfo and its screenshots, manual pages, icons), starts the
# installed game headless from another directory and from a moved
# installation, then makes the Debian package from a RelWithDebInfo build of
# its own (BUILD_DIR/package, built again only where it changed) and runs
# lintian on it. Run by ctest.
# Usage: scripts/check-install.sh BUILD_DIR
set -eu
source_dir=$(cd "$(dirname "$0")/.." && pwd)
build=$(cd "$1" && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
prefix=$work/prefix
metainfo=share/metainfo/io.github.kaplix.kaplix.metainfo.xml

# Any message at all, pedantic ones too, fails the check.
validate_metainfo() {
    local report
    report=$(appstreamcli validate --pedantic --no-net "$1" 2>&1) || { echo "$report"; return 1; }
    if grep -q '^[EWIP]: ' <<<"$report"; then echo "$report"; return 1; fi
}

# From a directory with nothing of the game in it, a game starts on the
# pictures of the installation the program is in.
starts_a_game() {
    local place=$work/elsewhere
    rm -rf "$place"
    mkdir "$place"
    echo "400 enter" >"$place/keys"
    (cd "$place" && "$1" --headless --keys keys --end-ms 3000 --dir . --dump-state state.json 2>errors)
    if [ -s "$place/errors" ] || ! grep -q '"end": "end-ms"' "$place/state.json"; then
        echo "$1 did not start a game:"; cat "$place/errors" "$place/state.json"; return 1
    fi
}

cmake --install "$build" --prefix "$prefix" >/dev/null
desktop-file-validate "$prefix/share/applications/kaplix.desktop"
validate_metainfo "$prefix/$metainfo"
for page in man6/kaplix.6.gz man6/kaplix-scores.6.gz man1/kaplix-kpx.1.gz; do
    gzip -dc "$prefix/share/man/$page" | mandoc -Tlint -Wwarning || { echo "in $page"; exit 1; }
done
for size in 16 22 24 32 48 64 128 192 256 512; do
    icon=$prefix/share/icons/hicolor/${size}x${size}/apps/kaplix.png
    file "$icon" | grep -q "PNG image data, $size x $size" || { echo "bad icon $icon"; exit 1; }
done
# Each screenshot the metainfo names is installed, as large as it says.
screenshots=$(grep -o '<image [^<]*</image>' "$prefix/$metainfo")
[ -n "$screenshots" ] || { echo "the metainfo names no screenshot"; exit 1; }
while read -r image; do
    width=$(sed 's/.*width="\([0-9]*\)".*/\1/' <<<"$image")
    height=$(sed 's/.*height="\([0-9]*\)".*/\1/' <<<"$image")
    name=$(sed 's|.*/\([^/<]*\)</image>|\1|' <<<"$image")
    shot=$prefix/share/kaplix/screenshots/$name
    file "$shot" | grep -q "PNG image data, $width x $height" || { echo "bad screenshot $shot"; exit 1; }
done <<<"$screenshots"

# The menu starts the program its entry names through the PATH, which on
# Debian holds the games' directory.
program=$(sed -n 's/^Exec=\([^ ]*\).*/\1/p' "$prefix/share/applications/kaplix.desktop")
found=$(PATH="/usr/bin:/bin:$prefix/games" command -v "$program") || true
[ "$found" = "$prefix/games/kaplix" ] || { echo "the menu's Exec=$program is not the game: $found"; exit 1; }
starts_a_game "$prefix/games/kaplix"
mv "$prefix" "$work/moved"
starts_a_game "$work/moved/games/kaplix"

# The package is made as a release would be: optimised, hardened, with the
# debugging symbols to split off, for /usr.
package_build=$build/package
cmake -S "$source_dir" -B "$package_build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DCMAKE_INSTALL_PREFIX=/usr -DKAPLIX_WERROR=ON >/dev/null
cmake --build "$package_build" -j 6 >/dev/null
cpack -G DEB -B "$work/deb" --config "$package_build/CPackConfig.cmake" >/dev/null
deb=$(ls "$work"/deb/kaplix_*.deb)
dbgsym=$(ls "$work"/deb/kaplix-dbgsym_*.ddeb)
lintian -I --pedantic --fail-on error,warning "$deb" "$dbgsym"
depends=$(dpkg-deb -f "$deb" Depends)
for library in libsdl2 libpng libxext; do
    grep -q "$library" <<<"$depends" || { echo "$deb does not depend on $library: $depends"; exit 1; }
done
contents=$(dpkg-deb -c "$deb")
# The window module lies in the library directory, multiarch or not.
grep -qE " \./usr/lib/([a-z0-9_-]+/)?kaplix/kaplix-window\.so\$" <<<"$contents" ||
    { echo "$deb lacks the window module"; exit 1; }
for path in ./usr/games/kaplix ./usr/games/kaplix-kpx ./usr/share/kaplix/KBACK9.KPX ./usr/share/applications/kaplix.desktop \
    ./usr/share/icons/hicolor/256x256/apps/kaplix.png ./usr/share/kaplix/screenshots/play.png \
    ./usr/share/doc/kaplix/copyright; do
    grep -q " $path\$" <<<"$contents" || { echo "$deb lacks $path"; exit 1; }
done
# The stripped game of the package still plays, from wherever it is unpacked.
dpkg-deb -x "$deb" "$work/root"
starts_a_game "$work/root/usr/games/kaplix"
echo "installed, validated, started and packaged: $(basename "$deb") depends on $depends"
