#!/usr/bin/env bash
# Shards (--shard K/3) against one run, timed side by side in one session,
# on a project of uneven lengths (many short sounds, some of medium length,
# a few long music files: three "ogg" rows):
#
#  1. the three shards started at once, each on a core of its own
#     (taskset), each filling a fresh folder cache from its own fresh copy:
#     the slowest shard's time against the shards' mean (goal at most 1.25:
#     the split balances by the WAV data, not by the count of files);
#  2. the three together (the wall time from their start to the end of the
#     last) against one run from scratch on one core (`--jobs 1`, no
#     cache): goal at most 0.45 (the ideal 0.33 plus the check of the
#     whole project that every shard repeats);
#  3. for the record: the link run after them (every file from the cache),
#     and that its volumes and table are those of the run from scratch.
#
#   bash bench/shard_benchmark.sh [ROUNDS]      (default 3)
#   environment: CORES ("1 2 3": the cores of the shards; the one run takes
#   the first), SHORT (120 files of 1 s), MEDIUM (24 of 6 s), LONG (4 of 40 s)
#
# Uses build/ (configured and built here when needed). Each figure is the
# median of ROUNDS rounds.
set -euo pipefail
cd "$(dirname "$0")/.."
rounds=${1:-3}
build=${BUILD_DIR:-build}
read -r -a cores <<<"${CORES:-1 2 3}"
[ "${#cores[@]}" -eq 3 ] || { echo "CORES names three cores" >&2; exit 2; }
short=${SHORT:-120}
medium=${MEDIUM:-24}
long=${LONG:-4}
command -v taskset >/dev/null || { echo "taskset is needed (util-linux)" >&2; exit 2; }
if [ ! -x "$build/bin/sonbinder" ] || [ ! -x "$build/bin/make_example_sounds" ]; then
  cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
fi
cmake --build "$build" -j"$(nproc)" --target sonbinder make_example_sounds Tunepress Tallyforge \
  Packwright >/dev/null
program=$(cd "$build/bin" && pwd)/sonbinder

work=$(mktemp -d /tmp/sonbinder_shard_bench_XXXXXX)
trap 'rm -rf "$work"' EXIT
# calc, median
source bench/stats.sh
# Wall time in seconds of a command (its output dropped).
measure() {
  local out
  out=$( { TIMEFORMAT='%R'; time "$@" >/dev/null 2>&1; } 2>&1 )
  printf '%s\n' "$out"
}
fresh_copy() { rm -rf "${work:?}/$1"; cp -a "$work/src" "$work/$1"; }

echo "machine: $(nproc) processors; shards on cores ${cores[*]}; load average before: $(cut -d' ' -f1-3 /proc/loadavg)"
# Three rows of one generator's music-like sounds, each at its own length.
mkdir "$work/src"
make_row() {
  "$build/bin/make_example_sounds" --music "$1" "$2" "$work/gen" >/dev/null
  mv "$work/gen/music" "$work/src/$3"
  rm -rf "$work/gen"
}
make_row "$short" 1 se
make_row "$medium" 6 voice
make_row "$long" 40 bgm
printf '"#SonBinder"\r\n"shardWA.QPK"\r\n"a", 1, "se\\", "ogg", 40, 0\r\n"b", 2, "voice\\", "ogg", 40, 2000\r\n"c", 3, "bgm\\", "ogg", 40, 4000\r\n' \
  >"$work/src/Dir.hed"
export SOURCE_DATE_EPOCH=1700000000

slowest=() mean=() together=() single=() link=()
for ((r = 1; r <= rounds; r++)); do
  rm -rf "$work/cache" && mkdir "$work/cache"
  for k in 1 2 3; do fresh_copy "shard$k"; done
  start=$(date +%s.%N)
  for k in 1 2 3; do
    (cd "$work/shard$k" &&
      measure taskset -c "${cores[k - 1]}" "$program" --jobs 1 --shard "$k/3" --cache "$work/cache" \
        Dir.hed >"$work/time$k") &
  done
  wait
  end=$(date +%s.%N)
  t1=$(cat "$work/time1") t2=$(cat "$work/time2") t3=$(cat "$work/time3")
  m=$(calc "($t1 + $t2 + $t3) / 3")
  s=$(printf '%s\n' "$t1" "$t2" "$t3" | sort -g | tail -1)
  slowest+=("$(calc "$s / $m")")
  mean+=("$m")
  together+=("$(calc "$end - $start")")
  fresh_copy linked
  link+=("$(cd "$work/linked" && measure taskset -c "${cores[0]}" "$program" --jobs 1 --cache "$work/cache" Dir.hed)")
  fresh_copy single
  single+=("$(cd "$work/single" && measure taskset -c "${cores[0]}" "$program" --jobs 1 Dir.hed)")
  for out in shardWA.qpk shardWA.wai; do
    cmp -s "$work/single/$out" "$work/linked/$out" || { echo "round $r: $out differs" >&2; exit 1; }
  done
done
one=$(median "${single[@]}")
three=$(median "${together[@]}")
echo "project: $short files of 1 s, $medium of 6 s, $long of 40 s (16-bit stereo 44100 Hz), rounds: $rounds"
# The share of each shard, as its summary tells it (all in the cache now).
for k in 1 2 3; do
  "$program" --jobs 1 --shard "$k/3" --cache "$work/cache" "$work/src/Dir.hed" 2>&1 >/dev/null |
    sed -n "s/^  share: /shard $k\/3: /p"
done
printf '%-58s %8.3fs\n' "one run from scratch, one core" "$one"
printf '%-58s %8.3fs\n' "the shards' mean, each on its own core" "$(median "${mean[@]}")"
printf '%-58s %8.3fs\n' "three shards at once (start to the last one's end)" "$three"
printf '%-58s %8.3fs\n' "the link run after them (every file from the cache)" "$(median "${link[@]}")"
printf '%-58s %9.3f\n' "slowest shard / the shards' mean (goal at most 1.25)" "$(median "${slowest[@]}")"
printf '%-58s %9.3f\n' "three together / one run (goal at most 0.45)" "$(calc "$three / $one")"
printf '%-58s %9.3f\n' "three together + the link / one run" \
  "$(calc "($three + $(median "${link[@]}")) / $one")"
echo "volumes and table of the link run: the same bytes as the run from scratch"
echo "load average after: $(cut -d' ' -f1-3 /proc/loadavg)"
