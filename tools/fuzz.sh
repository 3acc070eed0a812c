#!/usr/bin/env bash
# Builds the fuzz targets of tests/fuzz with clang and libFuzzer (build-fuzz) and runs them
# all at once, each for the given number of seconds (default 60), starting from its seed
# corpus tests/fuzz/corpus/<target>/. A finding fails the run: the input that shows it is
# written into that corpus folder (crash-*, leak-*, timeout-*, oom-*), so that it joins the
# corpus once the fault is mended; the next run replays it first.
# Expects the packages of tools/install-deps.sh; CI runs it after the sanitizer tests.
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${1:-60}
# -O1 with line tables only, as the sanitizer tests build: quick to build, findings named by line.
CC=clang CXX=clang++ cmake -S . -B build-fuzz -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DCMAKE_CXX_FLAGS_RELWITHDEBINFO="-O1 -g1 -DNDEBUG" -DLB_FUZZ=ON -DBUILD_TESTING=OFF
cmake --build build-fuzz -j"$(nproc)" --target lb_fuzz

export ASAN_OPTIONS="detect_leaks=1"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"
targets=()
for folder in tests/fuzz/corpus/*/; do
  targets+=("$(basename "$folder")")
done
mkdir -p build-fuzz/logs
pids=()
for target in "${targets[@]}"; do
  # New inputs go to a work folder in the build; the seed corpus in the tree stays small.
  work=build-fuzz/corpus/$target
  mkdir -p "$work"
  # The import's targets get inputs long enough for deep nesting and the workbooks' XML words.
  options=(-max_len=8192)
  case "$target" in
    fuzz_import*) options=(-max_len=1048576) ;;
  esac
  case "$target" in
    fuzz_import_xlsx | fuzz_import_ods) options+=(-dict=tests/fuzz/xml.dict) ;;
  esac
  "build-fuzz/bin/$target" -max_total_time="$seconds" "${options[@]}" -timeout=20 -rss_limit_mb=1536 \
    -print_final_stats=1 -artifact_prefix="tests/fuzz/corpus/$target/" "$work" "tests/fuzz/corpus/$target" \
    >"build-fuzz/logs/$target.log" 2>&1 &
  pids+=($!)
done
failed=()
for i in "${!targets[@]}"; do
  target=${targets[$i]}
  if wait "${pids[$i]}"; then
    runs=$(grep -oE 'stat::number_of_executed_units: *[0-9]+' "build-fuzz/logs/$target.log" | grep -oE '[0-9]+$' || true)
    echo "fuzz $target: no finding in ${runs:-?} runs"
  else
    failed+=("$target")
    echo "fuzz $target: FINDING (log: build-fuzz/logs/$target.log)"
    grep -E -A12 'property broken|ERROR: |SUMMARY: ' "build-fuzz/logs/$target.log" | head -60 || tail -40 "build-fuzz/logs/$target.log"
    grep -E 'Test unit written to' "build-fuzz/logs/$target.log" || true
  fi
done
if [ ${#failed[@]} -gt 0 ]; then
  echo "fuzzing found faults in: ${failed[*]}; their inputs now lie in tests/fuzz/corpus/<target>/" >&2
  exit 1
fi
