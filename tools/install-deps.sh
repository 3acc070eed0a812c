#!/usr/bin/env bash
# Installs the Debian packages that building, running and testing Lorbeerblatt need.
set -euo pipefail
packages=(
  build-essential cmake pkg-config
  clang libclang-rt-14-dev
  qt6-base-dev qt6-base-dev-tools libqt6svg6 qt6-translations-l10n xdg-user-dirs
  libsqlite3-dev sqlite3 zlib1g-dev libqpdf-dev libquazip1-qt6-dev libqrencode-dev zbar-tools libmicrohttpd-dev
  libgtest-dev libgmock-dev googletest libbenchmark-dev
  fonts-liberation fontconfig libfontconfig-dev fonts-noto-core fonts-dejavu-core
  poppler-utils qpdf icc-profiles-free
  xvfb xauth x11-utils
  cups cups-client cups-bsd printer-driver-cups-pdf
  chromium
  opensp w3c-sgml-lib
  dpkg-dev file appstream desktop-file-utils groff-base
)
missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  SUDO=""
  [ "$(id -u)" -ne 0 ] && SUDO="sudo"
  $SUDO apt-get update
  DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y --no-install-recommends "${missing[@]}"
fi
