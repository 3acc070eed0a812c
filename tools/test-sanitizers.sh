#!/usr/bin/env bash
# Builds Lorbeerblatt with AddressSanitizer and UndefinedBehaviorSanitizer in build-asan and
# runs every test there (offscreen). Leak detection is on; any sanitizer report ends the
# process with an error, so the test that meets it fails.
# Expects the packages of tools/install-deps.sh; CI runs it after tools/test.sh.
set -euo pipefail
cd "$(dirname "$0")/.."
# -O1 with line tables only: half the compile time of -O2 -g under the sanitizers, and the
# reports still name file and line.
cmake -S . -B build-asan -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_CXX_FLAGS_RELWITHDEBINFO="-O1 -g1 -DNDEBUG" \
  -DLB_SANITIZE=ON -DLB_BENCH=OFF
cmake --build build-asan -j"$(nproc)"
export ASAN_OPTIONS="detect_leaks=1:check_initialization_order=1:strict_init_order=1:detect_stack_use_after_return=1"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"
# The test of the last net for an error that a handler missed lets that error unwind
# through Qt's event dispatch on purpose, which loses Qt's copies of the mouse event: a leak
# by the nature of what it tests. It runs on its own with leak detection off; the program's
# handlers catch their own errors and run with everything on.
last_net='^StandardErrorDisplay.ClickHandlerErrorIsShownAndTheButtonStillWorks$'
cd build-asan
QT_QPA_PLATFORM=offscreen ctest --output-on-failure -j"$(nproc)" -E "$last_net"
ASAN_OPTIONS="${ASAN_OPTIONS/detect_leaks=1/detect_leaks=0}" QT_QPA_PLATFORM=offscreen \
  ctest --output-on-failure -R "$last_net" --no-tests=error
