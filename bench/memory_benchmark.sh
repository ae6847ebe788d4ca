#!/usr/bin/env bash
# The peak memory of a first run against its bound, and against the same
# run over files a third as long, so that what grows with the files' length
# shows: FILES stereo 16-bit 44100 Hz files of SECONDS_PER_FILE s encoded
# with --jobs JOBS (the bound: at most 96 MiB for 6 three-minute files at
# --jobs 6), the peak resident set size of the run (/usr/bin/time's maximum
# resident set size; its minor page faults beside it). REFERENCE_BIN, a bin/
# folder of another build (main's, say), is measured in the same rounds and
# shown beside.
#
#   bash bench/memory_benchmark.sh [ROUNDS]      (default 3)
#   environment: FILES (6), JOBS (6), SECONDS_PER_FILE (180), BOUND_MIB (96),
#                REFERENCE_BIN
#
# Uses build/ (BUILD_DIR; configured and built here when needed). Each
# figure is the median of ROUNDS rounds.
set -euo pipefail
cd "$(dirname "$0")/.."
rounds=${1:-3}
build=${BUILD_DIR:-build}
files=${FILES:-6}
jobs=${JOBS:-6}
seconds=${SECONDS_PER_FILE:-180}
bound=${BOUND_MIB:-96}
reference=${REFERENCE_BIN:-}

[ -x /usr/bin/time ] || { echo "/usr/bin/time is needed (apt-get install time)" >&2; exit 2; }
if [ ! -x "$build/bin/sonbinder" ] || [ ! -x "$build/bin/make_example_sounds" ]; then
  cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
fi
cmake --build "$build" -j"$(nproc)" --target sonbinder make_example_sounds Tunepress Tallyforge Packwright >/dev/null
program=$(cd "$build/bin" && pwd)/sonbinder

work=$(mktemp -d /tmp/sonbinder_memory_bench_XXXXXX)
trap 'rm -rf "$work"' EXIT
source bench/stats.sh

short_seconds=$(awk "BEGIN {printf \"%g\", $seconds / 3}")
"$build/bin/make_example_sounds" --music "$files" "$seconds" "$work/long" >/dev/null
"$build/bin/make_example_sounds" --music "$files" "$short_seconds" "$work/short" >/dev/null
# Prints "peak-KiB minor-faults" of a first run of `program` in `project`.
peak() {
  rm -rf "$2/music/ogg" "$2"/*.qpk "$2"/*.wai
  (cd "$2" && /usr/bin/time -f '%M %R' -o "$work/time.txt" "$1" --jobs "$jobs" Dir.hed >/dev/null 2>&1)
  cat "$work/time.txt"
}
declare -A kib faults
for ((r = 1; r <= rounds; r++)); do
  for who in program reference; do
    [ "$who" = reference ] && [ -z "$reference" ] && continue
    binary=$program
    [ "$who" = reference ] && binary=$reference/sonbinder
    for length in long short; do
      read -r k f < <(peak "$binary" "$work/$length")
      kib[$who.$length]+="$k " faults[$who.$length]+="$f "
    done
  done
done
echo "first run: $files files of $seconds s and of $short_seconds s, --jobs $jobs, rounds: $rounds"
report() {
  local who=$1 label=$2
  # shellcheck disable=SC2086
  local long short long_faults
  long=$(median ${kib[$who.long]}); short=$(median ${kib[$who.short]})
  long_faults=$(median ${faults[$who.long]})
  printf '%-52s %9.1f MiB (%s minor faults)\n' "$label, $seconds s files (peak RSS)" \
    "$(calc "$long / 1024")" "$long_faults"
  printf '%-52s %9.1f MiB\n' "$label, $short_seconds s files (peak RSS)" "$(calc "$short / 1024")"
  printf '%-52s %9.2f\n' "$label: peak / $bound MiB (at most 1)" "$(calc "$long / 1024 / $bound")"
  printf '%-52s %9.2f\n' "$label: peak, long / short files (1: no growth)" "$(calc "$long / $short")"
}
report program sonbinder
if [ -n "$reference" ]; then report reference "reference"; fi
