#!/usr/bin/env bash
# Runs both example projects with the Linux build and with the Windows build
# (under Wine), from copies of the same sources with the same file times and
# the same SOURCE_DATE_EPOCH, and fails unless every file they write, and
# their logs, are the same bytes. Two passes: the first encodes, the second
# links the encoded files again once they carry the same times.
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

# compare KIND PASS [SKIP]: the files both runs wrote (newer than the
# script), except those matching SKIP, and the logs.
compare() {
  local written
  written=$(cd "$work/linux-$1" && find . -type f -newer Dir.hed | sort)
  if [ "$written" != "$(cd "$work/windows-$1" && find . -type f -newer Dir.hed | sort)" ]; then
    echo "$1 pass $2: the runs wrote different sets of files" >&2
    status=1
  fi
  local count=0
  for file in $written; do
    if [ -n "${3:-}" ] && [[ $file == $3 ]]; then continue; fi
    count=$((count + 1))
    if ! cmp -s "$work/linux-$1/$file" "$work/windows-$1/$file"; then
      echo "$1 pass $2: $file differs: $(cmp "$work/linux-$1/$file" "$work/windows-$1/$file" 2>&1 || true)" >&2
      status=1
    fi
  done
  if [ "$count" -eq 0 ]; then
    echo "$1 pass $2: nothing to compare" >&2
    status=1
  fi
  if ! cmp -s "$work/linux-$1.$2.log" "$work/windows-$1.$2.log"; then
    echo "$1 pass $2: the logs differ" >&2
    diff "$work/linux-$1.$2.log" "$work/windows-$1.$2.log" >&2 || true
    status=1
  fi
  echo "$1 pass $2: $count files and the log compared"
}

for kind in w b; do
  # cp -a keeps the sources' file times to the nanosecond: both runs record
  # the same times in the timetables and volumes.
  copy_example_sources "$linux_build/example/$kind" "$work/linux-$kind"
  copy_example_sources "$linux_build/example/$kind" "$work/windows-$kind"
  run "$kind" linux 1
  run "$kind" windows 1
  # A volume records the write time of every file in it, and the Ogg files
  # were just written, at other moments on each side: their volumes are
  # compared after the second pass.
  compare "$kind" 1 '*.qpk'
  # The Ogg files get one time on both sides; the second runs encode nothing
  # (the timetables show every file current) and link the same files again.
  find "$work/linux-$kind" "$work/windows-$kind" -path '*/ogg/*.ogg' -exec touch -d "@$SOURCE_DATE_EPOCH" {} +
  run "$kind" linux 2
  run "$kind" windows 2
  compare "$kind" 2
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
