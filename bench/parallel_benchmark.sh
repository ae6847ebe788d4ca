#!/usr/bin/env bash
# Encoding on every core, and the unchanged rerun, each timed side by side
# with its reference in the same session:
#
#  1. the first run of an "ogg" row of 3N music-length WAV files (N = the
#     number of processors) against `xargs -P N oggenc` at the same quality
#     (ratio 40 is quality 0.4, oggenc's -q 4) over copies of the same files:
#     wall-clock ratio; and the run's CPU time (user + system) against
#     oggenc over the same files one after another. Running N encoders at
#     once costs CPU time by itself on a shared machine (caches, memory
#     bandwidth, other users), so the CPU time of xargs -P N oggenc and of
#     `sonbinder --jobs 1` are shown beside it;
#  2. the unchanged rerun of an "ogg" row of RERUN_FILES short files against
#     its floor (bench/rerun_floor.c, plain C, as bench/noop_benchmark.sh):
#     list the source and ogg folders, open each WAV file and read its first
#     4 KiB, stat each Ogg file; each side timed on its own, no subshell
#     around either.
#
#   bash bench/parallel_benchmark.sh [ROUNDS]      (default 3)
#   environment: SECONDS_PER_FILE (60), FILES (3 * nproc), RERUN_FILES (2000),
#                RERUN_ONLY=1 to measure the unchanged rerun alone
#
# Uses build/ (configured and built here when needed). Each figure is the
# median of ROUNDS rounds, the program and its reference alternating.
set -euo pipefail
cd "$(dirname "$0")/.."
rounds=${1:-3}
build=${BUILD_DIR:-build}
cores=$(nproc)
files=${FILES:-$((3 * cores))}
seconds=${SECONDS_PER_FILE:-60}
rerun_files=${RERUN_FILES:-2000}

command -v oggenc >/dev/null || { echo "oggenc is needed (apt-get install vorbis-tools)" >&2; exit 2; }
if [ ! -x "$build/bin/sonbinder" ] || [ ! -x "$build/bin/make_example_sounds" ]; then
  cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
fi
cmake --build "$build" -j"$cores" --target sonbinder make_example_sounds Tunepress Tallyforge Packwright >/dev/null
program=$(cd "$build/bin" && pwd)/sonbinder

work=$(mktemp -d /tmp/sonbinder_parallel_bench_XXXXXX)
trap 'rm -rf "$work"' EXIT

# calc, median; time_in
source bench/stats.sh
source bench/timing.sh
cc -O2 -o "$work/floor" bench/rerun_floor.c
# Runs a command and prints "wall user+system" in seconds.
measure() {
  local out
  out=$( { TIMEFORMAT='%R %U %S'; time "$@" >/dev/null 2>&1; } 2>&1 )
  awk '{printf "%.6f %.6f\n", $1, $2 + $3}' <<<"$out"
}

echo "machine: $cores processors; load average before: $(cut -d' ' -f1-3 /proc/loadavg)"

# 1. First run on every core.
if [ "${RERUN_ONLY:-0}" != 1 ]; then
"$build/bin/make_example_sounds" --music "$files" "$seconds" "$work/music"
mkdir "$work/oggenc"
run_wall=() run_cpu=() par_wall=() par_cpu=() seq_cpu=() one_cpu=()
for ((r = 1; r <= rounds; r++)); do
  rm -rf "$work/music/music/ogg" "$work/music"/*.qpk "$work/music"/*.wai
  read -r w c < <(cd "$work/music" && measure "$program" Dir.hed)
  run_wall+=("$w") run_cpu+=("$c")
  rm -f "$work/oggenc"/*
  cp "$work/music/music/"*.wav "$work/oggenc/"
  read -r w c < <(measure sh -c "ls '$work/oggenc/'*.wav | xargs -P $cores -n 1 oggenc -Q -q 4")
  par_wall+=("$w") par_cpu+=("$c")
  rm -f "$work/oggenc"/*.ogg
  read -r w c < <(measure sh -c "oggenc -Q -q 4 '$work/oggenc/'*.wav")
  seq_cpu+=("$c")
  rm -rf "$work/music/music/ogg" "$work/music"/*.qpk "$work/music"/*.wai
  read -r w c < <(cd "$work/music" && measure "$program" --jobs 1 Dir.hed)
  one_cpu+=("$c")
done
rw=$(median "${run_wall[@]}"); rc=$(median "${run_cpu[@]}")
pw=$(median "${par_wall[@]}"); pc=$(median "${par_cpu[@]}"); sc=$(median "${seq_cpu[@]}")
oc=$(median "${one_cpu[@]}")
total_mib=$(du -sm "$work/music/music" --exclude=ogg | cut -f1)
echo "first run: $files files of $seconds s (16-bit stereo 44100 Hz, $total_mib MiB), rounds: $rounds"
printf '%-52s %9.3f s\n' "sonbinder, first run (wall)" "$rw"
printf '%-52s %9.3f s\n' "xargs -P $cores oggenc -q 4 (wall)" "$pw"
printf '%-52s %9.2f\n' "wall ratio (at most 1.10)" "$(calc "$rw / $pw")"
printf '%-52s %9.3f s\n' "sonbinder, first run (CPU: user + system)" "$rc"
printf '%-52s %9.3f s\n' "oggenc -q 4, one file after another (CPU)" "$sc"
printf '%-52s %9.2f\n' "CPU ratio (at most 1.03)" "$(calc "$rc / $sc")"
# What running N encoders at once costs on this machine by itself.
printf '%-52s %9.3f s\n' "xargs -P $cores oggenc -q 4 (CPU), for comparison" "$pc"
printf '%-52s %9.2f\n' "xargs CPU / one after another" "$(calc "$pc / $sc")"
printf '%-52s %9.3f s\n' "sonbinder --jobs 1 (CPU)" "$oc"
printf '%-52s %9.2f\n' "sonbinder --jobs 1 CPU / one after another" "$(calc "$oc / $sc")"
printf '%-52s %9.2f\n' "sonbinder CPU / xargs CPU" "$(calc "$rc / $pc")"
rm -rf "$work/music" "$work/oggenc"
fi

# 2. The unchanged rerun over many short files.
"$build/bin/make_example_sounds" --music "$rerun_files" 0.2 "$work/short"
time_in "$work/short" "$program" Dir.hed
# The sources are settled (a source changed in the second before a run is
# read again by the next one): the second run is the first to record them.
sleep 1.1
time_in "$work/short" "$program" Dir.hed
rerun=() floor=()
for ((r = 1; r <= rounds; r++)); do
  time_in "$work/short" "$program" Dir.hed && rerun+=("$TAKEN")
  time_in "$work/short" "$work/floor" music music/ogg && floor+=("$TAKEN")
done
rr=$(median "${rerun[@]}"); fl=$(median "${floor[@]}")
echo "unchanged rerun: $rerun_files files of 0.2 s in one \"ogg\" row, rounds: $rounds"
printf '%-52s %9.4f s\n' "sonbinder, unchanged rerun (wall)" "$rr"
printf '%-52s %9.4f s\n' "floor: list, open + read 4 KiB of each WAV, stat Ogg" "$fl"
printf '%-52s %9.2f\n' "rerun ratio (goal: at most 1.0)" "$(calc "$rr / $fl")"
echo "load average after: $(cut -d' ' -f1-3 /proc/loadavg)"
