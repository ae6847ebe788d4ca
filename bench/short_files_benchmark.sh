#!/usr/bin/env bash
# The first run of an "ogg" row of many short files against parallel oggenc,
# side by side in one session, the program and its reference alternating:
# FILES files of SECONDS_PER_FILE s (stereo 16-bit 44100 Hz, ratio 40 =
# oggenc's -q 4), every round without the ogg folder, against
# `xargs -P N -n 1 oggenc -q 4` over copies of the same files (N = the
# processors), and against the same N oggenc processes each taking its
# share of the files at once (`xargs -P N -n FILES/N`: no process started
# per file, the tighter floor). What is timed beside the encoding is what each file costs
# besides: its replacement written and made durable, its rename, the
# timetable. REFERENCE_BIN, a bin/ folder of another build (main's, say), is
# timed in the same rounds and shown beside.
#
#   bash bench/short_files_benchmark.sh [ROUNDS]      (default 5)
#   environment: FILES (1000), SECONDS_PER_FILE (0.2), REFERENCE_BIN
#
# Uses build/ (BUILD_DIR; configured and built here when needed). Each
# figure is the median of ROUNDS rounds.
set -euo pipefail
cd "$(dirname "$0")/.."
rounds=${1:-5}
build=${BUILD_DIR:-build}
cores=$(nproc)
files=${FILES:-1000}
seconds=${SECONDS_PER_FILE:-0.2}
reference=${REFERENCE_BIN:-}

command -v oggenc >/dev/null || { echo "oggenc is needed (apt-get install vorbis-tools)" >&2; exit 2; }
if [ ! -x "$build/bin/sonbinder" ] || [ ! -x "$build/bin/make_example_sounds" ]; then
  cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
fi
cmake --build "$build" -j"$cores" --target sonbinder make_example_sounds Tunepress Tallyforge Packwright >/dev/null
program=$(cd "$build/bin" && pwd)/sonbinder

work=$(mktemp -d /tmp/sonbinder_short_bench_XXXXXX)
trap 'rm -rf "$work"' EXIT
source bench/stats.sh
wall() {
  local out
  out=$( { TIMEFORMAT='%R'; time "$@" >/dev/null 2>&1; } 2>&1 )
  printf '%s\n' "$out"
}

echo "machine: $cores processors; load average before: $(cut -d' ' -f1-3 /proc/loadavg)"
"$build/bin/make_example_sounds" --music "$files" "$seconds" "$work/short" >/dev/null
mkdir "$work/oggenc"
cp "$work/short/music/"*.wav "$work/oggenc/"
first_run() {
  rm -rf "$work/short/music/ogg" "$work/short"/*.qpk "$work/short"/*.wai
  (cd "$work/short" && wall "$1" Dir.hed)
}
share=$(( (files + cores - 1) / cores ))
runs=() refs=() oggencs=() shares=()
for ((r = 1; r <= rounds; r++)); do
  runs+=("$(first_run "$program")")
  if [ -n "$reference" ]; then refs+=("$(first_run "$reference/sonbinder")"); fi
  rm -f "$work/oggenc"/*.ogg
  oggencs+=("$(wall sh -c "ls '$work/oggenc/'*.wav | xargs -P $cores -n 1 oggenc -Q -q 4")")
  rm -f "$work/oggenc"/*.ogg
  shares+=("$(wall sh -c "ls '$work/oggenc/'*.wav | xargs -P $cores -n $share oggenc -Q -q 4")")
done
rw=$(median "${runs[@]}"); ow=$(median "${oggencs[@]}"); sw=$(median "${shares[@]}")
echo "first run: $files files of $seconds s in one \"ogg\" row, rounds: $rounds"
printf '%-52s %9.3f s\n' "sonbinder, first run (wall)" "$rw"
if [ -n "$reference" ]; then
  fw=$(median "${refs[@]}")
  printf '%-52s %9.3f s\n' "reference ($reference), first run (wall)" "$fw"
fi
printf '%-52s %9.3f s\n' "xargs -P $cores -n 1 oggenc -q 4 (wall)" "$ow"
printf '%-52s %9.2f\n' "wall ratio (at most 1.10)" "$(calc "$rw / $ow")"
if [ -n "$reference" ]; then
  printf '%-52s %9.2f\n' "reference's wall ratio" "$(calc "$fw / $ow")"
fi
printf '%-52s %9.3f s\n' "xargs -P $cores -n $share oggenc -q 4 (wall)" "$sw"
printf '%-52s %9.2f\n' "wall ratio against it" "$(calc "$rw / $sw")"
if [ -n "$reference" ]; then
  printf '%-52s %9.2f\n' "reference's wall ratio against it" "$(calc "$fw / $sw")"
fi
echo "load average after: $(cut -d' ' -f1-3 /proc/loadavg)"
