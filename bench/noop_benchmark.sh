#!/usr/bin/env bash
# The unchanged rerun (the no-op build) against its floor, side by side in
# the same session, at each number of files of FILES (2000 and 20000):
#
#  1. an "ogg" row of short files: an unchanged rerun of the program against
#     the floor (bench/rerun_floor.c, plain C): list the source folder and
#     its ogg folder, open each WAV file and read its first 4 KiB, stat each
#     Ogg file (what a rerun that reads every source must do to learn that
#     nothing changed);
#  2. a "wav" row of shorter files: an unchanged rerun, the same floor
#     without the Ogg files, and a rerun after one file changed (its volume
#     is written again; nothing else).
#
#   bash bench/noop_benchmark.sh [ROUNDS]      (default 5)
#   environment: FILES ("2000 20000"), BUILD_DIR (build), ROWS ("ogg wav"),
#                BEFORE: another build's sonbinder (its components beside it),
#                timed in the same rounds on the same projects, for a
#                before-and-after figure
#
# Each figure is the median of ROUNDS rounds, the program and its floor
# alternating, each timed on its own (no subshell around either). Before
# the rounds the program runs twice: the first run encodes, and the second
# is the first to find the sources settled (a file changed less than a
# second before a run is read again by the next one), as on any project
# whose sources were not written a moment ago.
set -euo pipefail
cd "$(dirname "$0")/.."
rounds=${1:-5}
build=${BUILD_DIR:-build}
counts=${FILES:-2000 20000}
rows=${ROWS:-ogg wav}

if [ ! -x "$build/bin/sonbinder" ] || [ ! -x "$build/bin/make_example_sounds" ]; then
  cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
fi
cmake --build "$build" -j6 --target sonbinder make_example_sounds Tunepress Tallyforge Packwright \
  >/dev/null
program=$(cd "$build/bin" && pwd)/sonbinder

work=$(mktemp -d /tmp/sonbinder_noop_bench_XXXXXX)
trap 'rm -rf "$work"' EXIT
cc -O2 -o "$work/floor" bench/rerun_floor.c

# calc, median; time_in
source bench/stats.sh
source bench/timing.sh

echo "machine: $(nproc) processors; load average before: $(cut -d' ' -f1-3 /proc/loadavg)"

for files in $counts; do
  # 1. The "ogg" row.
  if [[ " $rows " == *" ogg "* ]]; then
    "$build/bin/make_example_sounds" --music "$files" 0.2 "$work/ogg" >/dev/null
    time_in "$work/ogg" "$program" Dir.hed
    sleep 1.1
    time_in "$work/ogg" "$program" Dir.hed
    rerun=() floor=() before=()
    for ((r = 1; r <= rounds; r++)); do
      time_in "$work/ogg" "$program" Dir.hed && rerun+=("$TAKEN")
      time_in "$work/ogg" "$work/floor" music music/ogg && floor+=("$TAKEN")
      if [ -n "${BEFORE:-}" ]; then time_in "$work/ogg" "$BEFORE" Dir.hed && before+=("$TAKEN"); fi
    done
    rr=$(median "${rerun[@]}") fl=$(median "${floor[@]}")
    echo "unchanged rerun: $files files of 0.2 s in one \"ogg\" row, rounds: $rounds"
    printf '%-60s %9.4f s\n' "sonbinder, unchanged rerun" "$rr"
    printf '%-60s %9.4f s\n' "floor: list, open + read 4 KiB of each WAV, stat each Ogg" "$fl"
    printf '%-60s %9.2f\n' "ratio (goal: at most 1.0)" "$(calc "$rr / $fl")"
    if [ -n "${BEFORE:-}" ]; then
      bf=$(median "${before[@]}")
      printf '%-60s %9.4f s\n' "before ($BEFORE)" "$bf"
      printf '%-60s %9.2f\n' "ratio before" "$(calc "$bf / $fl")"
    fi
    rm -rf "$work/ogg"
  fi

  # 2. The "wav" row.
  if [[ " $rows " == *" wav "* ]]; then
    "$build/bin/make_example_sounds" --music "$files" 0.01 "$work/wav" >/dev/null
    printf '"#SonBinder"\r\n"musicWA.QPK"\r\n"a", 1, "music\\", "wav", 0, 0\r\n' >"$work/wav/Dir.hed"
    time_in "$work/wav" "$program" Dir.hed
    sleep 1.1
    time_in "$work/wav" "$program" Dir.hed
    volume_mib=$(du -m "$work/wav/musicWA.qpk" | cut -f1)
    rerun=() floor=() changed=() before=()
    for ((r = 1; r <= rounds; r++)); do
      time_in "$work/wav" "$program" Dir.hed && rerun+=("$TAKEN")
      time_in "$work/wav" "$work/floor" music && floor+=("$TAKEN")
      if [ -n "${BEFORE:-}" ]; then time_in "$work/wav" "$BEFORE" Dir.hed && before+=("$TAKEN"); fi
      touch "$work/wav/music/m0001.wav"
      time_in "$work/wav" "$program" Dir.hed && changed+=("$TAKEN")
    done
    rr=$(median "${rerun[@]}") fl=$(median "${floor[@]}") ch=$(median "${changed[@]}")
    echo "\"wav\" row: $files files of 0.01 s, one volume of $volume_mib MiB, rounds: $rounds"
    printf '%-60s %9.4f s\n' "sonbinder, unchanged rerun" "$rr"
    printf '%-60s %9.4f s\n' "floor: list, open + read 4 KiB of each WAV" "$fl"
    printf '%-60s %9.2f\n' "ratio (goal: at most 1.0)" "$(calc "$rr / $fl")"
    if [ -n "${BEFORE:-}" ]; then
      bf=$(median "${before[@]}")
      printf '%-60s %9.4f s\n' "before ($BEFORE)" "$bf"
      printf '%-60s %9.2f\n' "ratio before" "$(calc "$bf / $fl")"
    fi
    printf '%-60s %9.4f s\n' "sonbinder, rerun with one file changed (the volume written)" "$ch"
    rm -rf "$work/wav"
  fi
done
echo "load average after: $(cut -d' ' -f1-3 /proc/loadavg)"
