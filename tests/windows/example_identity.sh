#!/usr/bin/env bash
# Runs both example projects with the Linux build and with the Windows build
# (under Wine), each from scratch on a copy of the same sources with the
# same file times and the same SOURCE_DATE_EPOCH, and fails unless both
# leave the same files, byte for byte and with the same last-write times,
# and print the same logs. Every file a run writes carries the time of
# SOURCE_DATE_EPOCH, so the volumes, which record the times of the files
# they hold, are the same from the first run on. A second pass reruns both
# (nothing is encoded) and compares again.
#
#   example_identity.sh LINUX_BUILD WINDOWS_BIN WORK
set -euo pipefail
# shellcheck source=../example_copy.sh
source "$(dirname "$0")/../example_copy.sh"
linux_build=$1
windows_bin=$2
work=$3
wine=${WINE:-wine}

if [ ! -x "$linux_build/bin/sonbinder" ] || [ ! -f "$linux_build/example/w/Dir.hed" ]; then
  echo "no Linux build with the example project in $linux_build" >&2
  exit 1
fi
export SOURCE_DATE_EPOCH=1700000000
rm -rf "$work"
mkdir -p "$work"
status=0

# run KIND SIDE PASS: one run of the example KIND by the Linux or the Windows
# program, its log in WORK/SIDE-KIND.PASS.log.
run() {
  local log=$work/$2-$1.$3.log
  if [ "$2" = linux ]; then
    (cd "$work/linux-$1" && "$linux_build/bin/sonbinder" Dir.hed >"$log" 2>&1 </dev/null) ||
      { echo "the Linux run $3 of $1 failed:"; cat "$log"; exit 1; } >&2
  else
    (cd "$work/windows-$1" && "$wine" "$windows_bin/sonbinder-console.exe" Dir.hed \
      >"$log" 2>&1 </dev/null) ||
      { echo "the Windows run $3 of $1 failed:"; cat "$log"; exit 1; } >&2
  fi
}

# tree DIR: every file under DIR with its last-write time to the
# nanosecond, sorted. The project's lock is left out: made empty by the
# first run and never written, it is no output of a run; so is the record
# of the sources' file facts, which names this copy's own files (their
# file ids and change times) and is no output either.
tree() {
  (cd "$1" && find . -type f ! -path ./sonBinder.lock ! -path ./sonBinder.facts \
    -printf '%P %T@\n' | LC_ALL=C sort)
}

# compare KIND PASS: the files both runs left, with their times, and the
# logs; every file that is not a source carries SOURCE_DATE_EPOCH's time.
compare() {
  local linux_tree windows_tree
  linux_tree=$(tree "$work/linux-$1")
  windows_tree=$(tree "$work/windows-$1")
  echo "$linux_tree" >"$work/tree-$1.$2"
  if [ "$linux_tree" != "$windows_tree" ]; then
    echo "$1 pass $2: the runs left different files or times" >&2
    diff <(echo "$linux_tree") <(echo "$windows_tree") >&2 || true
    status=1
  fi
  local count=0 file time
  while read -r file time; do
    count=$((count + 1))
    if ! cmp -s "$work/linux-$1/$file" "$work/windows-$1/$file"; then
      echo "$1 pass $2: $file differs: $(cmp "$work/linux-$1/$file" "$work/windows-$1/$file" 2>&1 || true)" >&2
      status=1
    fi
    if ! grep -qxF "$file" "$work/sources-$1" && [ "$time" != "$SOURCE_DATE_EPOCH.0000000000" ]; then
      echo "$1 pass $2: $file was written at $time, not at $SOURCE_DATE_EPOCH" >&2
      status=1
    fi
  done <<<"$linux_tree"
  local written
  written=$(echo "$linux_tree" | cut -d' ' -f1 | grep -cvxF -f "$work/sources-$1" || true)
  # The Ogg files, the timetable, the volumes and the table at least.
  if [ "$written" -lt 4 ]; then
    echo "$1 pass $2: only $written files written" >&2
    status=1
  fi
  if ! cmp -s "$work/linux-$1.$2.log" "$work/windows-$1.$2.log"; then
    echo "$1 pass $2: the logs differ" >&2
    diff "$work/linux-$1.$2.log" "$work/windows-$1.$2.log" >&2 || true
    status=1
  fi
  echo "$1 pass $2: $count files ($written written) with their times, and the log compared"
}

for kind in w b; do
  # cp -a keeps the sources' file times to the nanosecond: both runs record
  # the same times in the timetables and volumes.
  copy_example_sources "$linux_build/example/$kind" "$work/linux-$kind"
  copy_example_sources "$linux_build/example/$kind" "$work/windows-$kind"
  (cd "$work/linux-$kind" && find . -type f -printf '%P\n' | LC_ALL=C sort) >"$work/sources-$kind"
  run "$kind" linux 1
  run "$kind" windows 1
  compare "$kind" 1
  # The second runs encode nothing (the timetables show every file
  # current) and link the same files again.
  run "$kind" linux 2
  run "$kind" windows 2
  compare "$kind" 2
  # ... and leave every file as it was, to its time.
  if ! cmp -s "$work/tree-$kind.1" "$work/tree-$kind.2"; then
    echo "$kind: the second runs changed files or times" >&2
    diff "$work/tree-$kind.1" "$work/tree-$kind.2" >&2 || true
    status=1
  fi
  # The audio measurements: the same report, byte for byte, from a check
  # and from a run (nothing in it depends on the time), and from a rerun
  # that measures nothing (the run remembered every file); and the same page
  # but for the script's path, the start and the time taken.
  for mode in check run rerun; do
    flags=(--audio --report "../report-$mode-linux-$kind.json" --report "../report-$mode-linux-$kind.html")
    [ "$mode" = check ] && flags+=(--check)
    (cd "$work/linux-$kind" && "$linux_build/bin/sonbinder" "${flags[@]}" Dir.hed \
      >"$work/audio-$mode-linux-$kind.log" 2>&1 </dev/null) || true
    flags[2]="../report-$mode-windows-$kind.json"
    flags[4]="../report-$mode-windows-$kind.html"
    (cd "$work/windows-$kind" && "$wine" "$windows_bin/sonbinder-console.exe" "${flags[@]}" Dir.hed \
      >"$work/audio-$mode-windows-$kind.log" 2>&1 </dev/null) || true
    if [ ! -s "$work/report-$mode-linux-$kind.json" ] ||
      ! cmp -s "$work/report-$mode-linux-$kind.json" "$work/report-$mode-windows-$kind.json"; then
      echo "$kind: the --audio --report JSON of the $mode differs between Linux and Windows" >&2
      diff "$work/report-$mode-linux-$kind.json" "$work/report-$mode-windows-$kind.json" >&2 || true
      status=1
    else
      echo "$kind: the $mode's audio report compared ($(wc -c <"$work/report-$mode-linux-$kind.json") bytes)"
    fi
    for side in linux windows; do
      sed -e 's|<tr><th>script<td>.*|<tr><th>script<td>(path)|' \
        -e 's|^<tr><th>started<td>.*|<tr><th>started<td>(time)|' \
        -e 's|^<tr><th>time taken<td>.*|<tr><th>time taken<td>(time)|' \
        "$work/report-$mode-$side-$kind.html" >"$work/page-$mode-$side-$kind.html" 2>/dev/null || true
    done
    if [ ! -s "$work/page-$mode-linux-$kind.html" ] ||
      ! grep -q '^<tr><th>started<td>(time)$' "$work/page-$mode-linux-$kind.html" ||
      ! cmp -s "$work/page-$mode-linux-$kind.html" "$work/page-$mode-windows-$kind.html"; then
      echo "$kind: the --report page of the $mode differs between Linux and Windows (times aside)" >&2
      diff "$work/page-$mode-linux-$kind.html" "$work/page-$mode-windows-$kind.html" >&2 || true
      status=1
    else
      echo "$kind: the $mode's report page compared ($(wc -c <"$work/page-$mode-linux-$kind.html") bytes)"
    fi
  done
  # ... and the same files remembered. Not byte for byte: a true peak or
  # DC offset may differ in the last bit of its double between the two C
  # libraries' log10 (never in a report's digits, which the rerun's report
  # above compares, read back from these files).
  linux_audio=$work/linux-$kind/sonBinder.audio windows_audio=$work/windows-$kind/sonBinder.audio
  if [ ! -s "$linux_audio" ] || [ ! -s "$windows_audio" ] ||
    [ "$(wc -c <"$linux_audio")" != "$(wc -c <"$windows_audio")" ] ||
    ! cmp -s <(head -c 20 "$linux_audio") <(head -c 20 "$windows_audio"); then
    echo "$kind: the remembered measurements differ in their records between Linux and Windows" >&2
    status=1
  else
    echo "$kind: the remembered measurements compared ($(wc -c <"$linux_audio") bytes, same records)"
  fi
  # The Windows inspector reads what the Windows program wrote as the Linux
  # inspector does, and finds it matching the sources.
  first_volume=$(cd "$work/windows-$kind" && ls ./*A.qpk)
  (cd "$work/windows-$kind" && "$wine" "$windows_bin/sonbinder-inspect.exe" verify --script Dir.hed \
    "$first_volume" >"$work/inspect-$kind.log" 2>&1 </dev/null) ||
    { echo "$kind: the Windows inspector found differences:"; cat "$work/inspect-$kind.log"; status=1; } >&2
  if ! diff <(cd "$work/linux-$kind" && "$linux_build/bin/sonbinder-inspect" list "$first_volume") \
    <(cd "$work/windows-$kind" && "$wine" "$windows_bin/sonbinder-inspect.exe" list "$first_volume" \
      </dev/null | tr -d '\r') >&2; then
    echo "$kind: the inspectors list the volumes differently" >&2
    status=1
  fi
done
exit $status
