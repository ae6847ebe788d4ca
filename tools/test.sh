#!/usr/bin/env bash
# Builds and runs every test: the normal build, the same tests under
# AddressSanitizer and UndefinedBehaviorSanitizer, and each fuzz target for
# FUZZ_SECONDS (default 60) seconds.
set -euo pipefail
cd "$(dirname "$0")/.."
bash tools/setup.sh

jobs=$(nproc)
fuzz_seconds=${FUZZ_SECONDS:-60}

echo "== build and test"
cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo
cmake --build build -j"$jobs"
(cd build && ctest --output-on-failure -j"$jobs")
# The Windows build and its tests under Wine (uses build/ for the comparison).
bash tools/test-windows.sh

echo "== build and test under AddressSanitizer and UndefinedBehaviorSanitizer"
cmake -S . -B build-asan -DCMAKE_BUILD_TYPE=Debug -DSONBINDER_SANITIZE=ON
cmake --build build-asan -j"$jobs"
(cd build-asan && ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 \
  UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 ctest --output-on-failure -j"$jobs")

echo "== the threaded tests under ThreadSanitizer" && bash tools/test-tsan.sh

echo "== fuzz each parser for ${fuzz_seconds} s (all code instrumented; coverage printed)"
# target:seed corpus folder
fuzzers=(
  script_reader_fuzz:fuzz/script_corpus
  xxi_parser_fuzz:tallyforge/fuzz_corpus
  wave_reader_fuzz:audio/fuzz_corpus
  tunepress_wave_fuzz:tunepress/fuzz_corpus
  timetable_fuzz:timetable/timetable_corpus
  source_facts_fuzz:timetable/source_facts_corpus
  qpk_tables_fuzz:packwright/fuzz_corpus
  script_run_fuzz:fuzz/run_corpus
  qpk_volume_fuzz:inspect/qpk_corpus
  wai_table_fuzz:inspect/wai_corpus
  bgi_text_fuzz:inspect/bgi_corpus
  program_options_fuzz:app/options_corpus
  replacement_journal_fuzz:platform/journal_corpus
  cache_entry_fuzz:cache/entry_corpus
  audio_settings_fuzz:audio/settings_corpus
  ogg_check_fuzz:cache/ogg_corpus
  measurement_file_fuzz:audio/measurement_corpus
)
CC=clang CXX=clang++ cmake -S . -B build-fuzz -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DSONBINDER_FUZZ=ON -DSONBINDER_TESTS=OFF
pids=()
names=()
for entry in "${fuzzers[@]}"; do
  target=${entry%%:*}
  seeds=${entry#*:}
  if [ ! -d "$seeds" ]; then
    continue
  fi
  cmake --build build-fuzz -j"$jobs" --target "$target"
  work=build-fuzz/corpus/$target
  mkdir -p "$work"
  # New inputs go to the work folder; the seeds in the tree stay as they are.
  build-fuzz/bin/"$target" -max_total_time="$fuzz_seconds" -timeout=10 -rss_limit_mb=2048 \
    "$work" "$seeds" >"build-fuzz/$target.log" 2>&1 &
  pids+=($!)
  names+=("$target")
done
failed=0
for i in "${!pids[@]}"; do
  if wait "${pids[$i]}"; then
    # The coverage figure shows a target that sees little of its code.
    log="build-fuzz/${names[$i]}.log"
    cov=$(grep -E '^#[0-9]+.* cov: [0-9]+' "$log" | tail -n 1 | grep -oE 'cov: [0-9]+ ft: [0-9]+' || true)
    echo "${names[$i]}: ${cov:-no coverage figure}; $(grep -E '^Done [0-9]+ runs' "$log" || true)"
  else
    echo "${names[$i]} FAILED; the end of its log:"
    tail -n 60 "build-fuzz/${names[$i]}.log"
    failed=1
  fi
done
if [ "$failed" -ne 0 ]; then
  exit 1
fi
echo "All tests passed."
