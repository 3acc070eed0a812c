#!/usr/bin/env bash
# Builds Lorbeerblatt and starts it with the shipped sample project. On first use the sample
# project is copied to the documents folder, where the program's default paths point.
set -euo pipefail
cd "$(dirname "$0")/.."
bash tools/install-deps.sh
cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo
cmake --build build -j"$(nproc)" --target Lorbeerblatt
docs="$(xdg-user-dir DOCUMENTS 2>/dev/null || true)"
[ -n "$docs" ] && [ "$docs" != "$HOME" ] || docs="$HOME/Documents"
if [ ! -d "$docs/Ehrenblatt" ]; then
  mkdir -p "$docs"
  cp -r build/bin/Ehrenblatt "$docs/Ehrenblatt"
  echo "Beispielprojekt nach $docs/Ehrenblatt kopiert."
fi
exec build/bin/Lorbeerblatt
