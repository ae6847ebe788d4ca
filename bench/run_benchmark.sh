#!/usr/bin/env bash
# A whole run over a few hundred generated WAV files (half in an "ogg" row,
# half in a "wav" row), timed side by side with the floor of its parts:
# oggenc over the same "ogg" row files at the same quality, plus one plain
# copy (cat) of every byte that goes into the volumes. Then the unchanged
# second run, as a fraction of the first.
#
#   bash bench/run_benchmark.sh [FILES] [ROUNDS]     (defaults: 300 files, 3 rounds)
#
# Uses build/ (configured and built here when needed). Each figure is the
# median of ROUNDS rounds; every first run starts without "ogg" folder.
set -euo pipefail
cd "$(dirname "$0")/.."
files=${1:-300}
rounds=${2:-3}
build=${BUILD_DIR:-build}

command -v oggenc >/dev/null || { echo "oggenc is needed (apt-get install vorbis-tools)" >&2; exit 2; }
if [ ! -x "$build/bin/sonbinder" ] || [ ! -x "$build/bin/make_example_sounds" ]; then
  cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
fi
cmake --build "$build" -j"$(nproc)" --target sonbinder make_example_sounds Tunepress Tallyforge Packwright >/dev/null
program=$(cd "$build/bin" && pwd)/sonbinder

work=$(mktemp -d /tmp/sonbinder_bench_XXXXXX)
trap 'rm -rf "$work"' EXIT
"$build/bin/make_example_sounds" --bench "$files" "$work/run"

now() { date +%s.%N; }
elapsed() { awk -v a="$1" -v b="$2" 'BEGIN {printf "%.6f", b - a}'; }
# calc, median
source bench/stats.sh

first=() second=() enc=() copy=()
for ((r = 1; r <= rounds; r++)); do
  rm -rf "$work/run/se/ogg" "$work/run"/*.qpk "$work/run"/*.wai
  t0=$(now); (cd "$work/run" && "$program" Dir.hed >/dev/null); t1=$(now)
  first+=("$(elapsed "$t0" "$t1")")
  t0=$(now); (cd "$work/run" && "$program" Dir.hed >/dev/null); t1=$(now)
  second+=("$(elapsed "$t0" "$t1")")

  # Floor 1: the encoder alone, one process over the same files (ratio 40 is
  # quality 0.4, oggenc's -q 4), writing beside copies of the sources.
  rm -rf "$work/oggenc" && mkdir "$work/oggenc" && cp "$work/run/se/"*.wav "$work/oggenc/"
  t0=$(now); oggenc -Q -q 4 "$work/oggenc/"*.wav; t1=$(now)
  enc+=("$(elapsed "$t0" "$t1")")
  # Floor 2: one plain copy of every byte the volumes store.
  t0=$(now); cat "$work/run/se/ogg/"*.ogg "$work/run/sys/"*.wav >"$work/copy.bin"; t1=$(now)
  copy+=("$(elapsed "$t0" "$t1")")
done

f=$(median "${first[@]}"); s=$(median "${second[@]}")
e=$(median "${enc[@]}"); c=$(median "${copy[@]}")
floor=$(calc "$e + $c")
stored=$(cat "$work/run"/*.qpk | wc -c)
echo "files: $files ($((files / 2)) ogg row, $((files - files / 2)) wav row), rounds: $rounds, volumes: $stored bytes"
printf '%-40s %9.3f s\n' "whole run, first (encodes the ogg row)" "$f"
printf '%-40s %9.3f s\n' "floor: oggenc over the ogg row" "$e"
printf '%-40s %9.3f s\n' "floor: plain copy of the stored bytes" "$c"
printf '%-40s %9.3f s\n' "floor: sum" "$floor"
printf '%-40s %9.2f\n' "first run / floor" "$(calc "$f / $floor")"
printf '%-40s %9.3f s\n' "whole run, second (nothing changed)" "$s"
printf '%-40s %9.3f\n' "second run / first run" "$(calc "$s / $f")"
