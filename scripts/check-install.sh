#!/usr/bin/env bash
# Installs the build into a temporary prefix, checks what a desktop reads
# (menu entry, metainfo, manual pages, icons), starts the installed game
# headless from another directory and makes the Debian package. Run by ctest.
# Usage: scripts/check-install.sh BUILD_DIR
set -eu
build=$(cd "$1" && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
prefix=$work/prefix

cmake --install "$build" --prefix "$prefix" >/dev/null
desktop-file-validate "$prefix/share/applications/kaplix.desktop"
appstreamcli validate --no-net "$prefix/share/metainfo/io.github.kaplix.Kaplix.metainfo.xml"
mandoc -Tlint -Wwarning "$prefix/share/man/man6/kaplix.6" "$prefix/share/man/man1/kaplix-kpx.1"
for size in 16 22 24 32 48 64 128 256; do
    icon=$prefix/share/icons/hicolor/${size}x${size}/apps/kaplix.png
    file "$icon" | grep -q "PNG image data, $size x $size" || { echo "bad icon $icon"; exit 1; }
done

# From a directory with nothing of the game in it, a game starts on the
# installed pictures.
mkdir "$work/elsewhere"
cd "$work/elsewhere"
echo "400 enter" >keys
"$prefix/bin/kaplix" --headless --keys keys --end-ms 3000 --dir . --dump-state state.json 2>errors
if [ -s errors ] || ! grep -q '"end": "end-ms"' state.json; then
    echo "the installed game did not start a game:"; cat errors state.json; exit 1
fi

cpack -G DEB -B "$work/deb" --config "$build/CPackConfig.cmake" >/dev/null
deb=$(ls "$work"/deb/kaplix_*.deb)
depends=$(dpkg-deb -f "$deb" Depends)
for library in libsdl2 libpng; do
    grep -q "$library" <<<"$depends" || { echo "$deb does not depend on $library: $depends"; exit 1; }
done
contents=$(dpkg-deb -c "$deb")
for path in ./usr/bin/kaplix ./usr/bin/kaplix-kpx ./usr/lib/kaplix/kaplix-window.so ./usr/share/kaplix/KBACK9.KPX \
    ./usr/share/applications/kaplix.desktop ./usr/share/icons/hicolor/256x256/apps/kaplix.png; do
    grep -q " $path\$" <<<"$contents" || { echo "$deb lacks $path"; exit 1; }
done
echo "installed, validated, started and packaged: $(basename "$deb") depends on $depends"
