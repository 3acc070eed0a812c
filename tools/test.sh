#!/usr/bin/env bash
# Builds Lorbeerblatt and runs every test (offscreen, with a private CUPS print queue).
set -euo pipefail
cd "$(dirname "$0")/.."
bash tools/install-deps.sh
bash tools/start-print-queue.sh || echo "print queue not available; the print queue test will report it"
cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo
cmake --build build -j"$(nproc)"
cd build
QT_QPA_PLATFORM=offscreen ctest --output-on-failure -j"$(nproc)"
