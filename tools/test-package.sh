#!/usr/bin/env bash
# Builds the Debian package with CPack (in build/, made by tools/test.sh, else configured here),
# checks its dependencies and contents, unpacks it into a scratch folder with dpkg -x and runs
# the unpacked program from there: --version, and a certificate of the unpacked sample project
# written to PDF from the command line; it must find its shipped data in usr/share/lorbeerblatt.
# The program runs offscreen with a scratch home and settings folder, so it touches no real
# settings. Expects the packages of tools/install-deps.sh; CI runs it after tools/test.sh.
set -euo pipefail
cd "$(dirname "$0")/.."

scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
fail() {
  echo "test-package.sh: $*" >&2
  exit 1
}

[ -f build/CMakeCache.txt ] || cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo
cmake --build build -j"$(nproc)" >"$scratch/build.log" 2>&1 || { cat "$scratch/build.log"; fail "the build failed"; }
(cd build && cpack -G DEB -B "$scratch/package")
debs=("$scratch"/package/lorbeerblatt_*.deb)
[ ${#debs[@]} -eq 1 ] && [ -f "${debs[0]}" ] || fail "cpack made no single lorbeerblatt_*.deb"
deb=${debs[0]}
echo "package: $(basename "$deb")"

# Dependencies read from the shared libraries, and the platform plugins named by hand.
depends=$(dpkg-deb -f "$deb" Depends)
echo "Depends: $depends"
for p in libqt6core6 libqt6widgets6 libqt6printsupport6 libqt6network6 libsqlite3-0 libqpdf libquazip1-qt6 \
  qt6-qpa-plugins; do
  [[ $depends == *"$p"* ]] || fail "Depends lacks $p"
done

root=$scratch/root
dpkg -x "$deb" "$root"
for f in usr/bin/Lorbeerblatt usr/bin/lorbeerblatt \
  usr/share/lorbeerblatt/Ehrenblatt/Templates/UTemplate001.abs \
  usr/share/lorbeerblatt/Ehrenblatt/Templates/UrkundeGruen.jpg \
  usr/share/lorbeerblatt/Ehrenblatt/Templates/Kranzvorlage/index.htm \
  usr/share/lorbeerblatt/Ehrenblatt/Results/Results.abs \
  usr/share/lorbeerblatt/UrkundeLeer.jpg usr/share/lorbeerblatt/Lorbeerblatt.html \
  usr/share/applications/lorbeerblatt.desktop usr/share/metainfo/de.qom.lorbeerblatt.metainfo.xml \
  usr/share/man/man1/lorbeerblatt.1.gz usr/share/icons/hicolor/scalable/apps/lorbeerblatt.svg; do
  [ -e "$root/$f" ] || fail "the package lacks /$f"
done
[ "$(readlink "$root/usr/bin/lorbeerblatt")" = Lorbeerblatt ] || fail "/usr/bin/lorbeerblatt is no link to Lorbeerblatt"
grep -qx "Exec=/usr/bin/lorbeerblatt" "$root/usr/share/applications/lorbeerblatt.desktop" ||
  fail "the desktop entry does not start /usr/bin/lorbeerblatt"
desktop-file-validate "$root/usr/share/applications/lorbeerblatt.desktop"
appstreamcli validate --no-net --pedantic "$root/usr/share/metainfo/de.qom.lorbeerblatt.metainfo.xml"
zcat "$root/usr/share/man/man1/lorbeerblatt.1.gz" | groff -k -man -Tutf8 -ww -z 2>"$scratch/man.log"
[ ! -s "$scratch/man.log" ] || fail "the manual page has warnings: $(cat "$scratch/man.log")"

# The unpacked program, offscreen, with settings and documents in the scratch folder.
export HOME=$scratch/home XDG_CONFIG_HOME=$scratch/home/.config XDG_DATA_HOME=$scratch/home/.local/share
export XDG_RUNTIME_DIR=$scratch/runtime QT_QPA_PLATFORM=offscreen
mkdir -p "$HOME" "$XDG_RUNTIME_DIR"
chmod 700 "$XDG_RUNTIME_DIR"
program=$root/usr/bin/lorbeerblatt

version=$("$program" --version)
echo "--version: $version"
[[ $version == "Lorbeerblatt "[0-9]* ]] || fail "--version printed \"$version\""
# The manual page lists every option that --help lists.
manual=$(zcat "$root/usr/share/man/man1/lorbeerblatt.1.gz" | groff -k -man -Tutf8 -P-cbou | sed 's/[−‐]/-/g')
options=$("$program" --help | grep -oE -- "--[a-z][a-z-]*" | sort -u)
[[ $options == *--pdf* ]] || fail "--help does not list --pdf"
for option in $options; do
  grep -qE -- "(^|[^a-z-])$option([^a-z-]|\$)" <<<"$manual" || fail "the manual page lacks $option"
done

# A certificate of the unpacked sample project, copied where the program's default paths
# point (the documents folder), as "Neu aus Template" does for a user.
docs=$HOME/Documents
mkdir -p "$docs"
cp -r "$root/usr/share/lorbeerblatt/Ehrenblatt" "$docs/"
"$program" --pdf "$scratch/sample.pdf" --athlete A0101
pdfinfo "$scratch/sample.pdf" | grep -qE "^Pages: +1$" || fail "the sample's certificate is not one page"
text=$(pdftotext "$scratch/sample.pdf" -)
for expected in "Jonas Brandt" "Lindenhainer Herbstlauf" "10 km Hauptlauf"; do
  [[ $text == *"$expected"* ]] || fail "the sample's certificate lacks \"$expected\""
done

# A template whose background file is missing falls back to UrkundeLeer.jpg of the data
# folder, usr/share/lorbeerblatt: the page still has its one picture.
cp "$docs/Ehrenblatt/Templates/UTemplate001.abs" "$scratch/Fallback.abs"
sqlite3 "$scratch/Fallback.abs" "UPDATE Template SET BackgroundFile = 'Fehlt.jpg';"
"$program" --pdf "$scratch/fallback.pdf" --athlete A0101 --template "$scratch/Fallback.abs"
pictures=$(pdfimages -list "$scratch/fallback.pdf" | tail -n +3 | wc -l)
[ "$pictures" -eq 1 ] || fail "the fallback background of /usr/share/lorbeerblatt was not used ($pictures pictures)"

echo "package test passed"
