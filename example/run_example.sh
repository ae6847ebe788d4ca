#!/usr/bin/env bash
# Builds everything, lays out the example sound project in build/example and
# runs one of its link scripts: the W example by default, the B example with
# "b". Prints the run's log, then the files it wrote.
#
#   bash example/run_example.sh [w|b]
set -euo pipefail
cd "$(dirname "$0")/.."
kind=${1:-w}
case "$kind" in
  w | b) ;;
  *) echo "usage: bash example/run_example.sh [w|b]" >&2; exit 2 ;;
esac
build=${BUILD_DIR:-build}

cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$build" -j"$(nproc)" >/dev/null
cmake --build "$build" --target example_project >/dev/null

project="$build/example/$kind"
status=0
"$build/bin/sonbinder" "$project/Dir.hed" || status=$?
echo
echo "== written in $project (exit code $status)"
(cd "$project" && ls -l --time-style=+ ./*.qpk ./*.wai ./*.bgi 2>/dev/null | awk '{print $5, $NF}' || true)
for ogg in "$project"/*/ogg; do
  [ -d "$ogg" ] || continue
  count=$(find "$ogg" -name '*.ogg' | wc -l)
  echo "${ogg#"$project"/}: $count Ogg files and timetable.dat ($(wc -c <"$ogg/timetable.dat") bytes)"
done
exit "$status"
