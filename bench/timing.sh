# Sourced by the rerun benchmarks: one wall-clock timing of a command, with
# no subshell or other process around it (the command is run by this shell
# itself, and timed by bash's EPOCHREALTIME just before and after).

# time_in FOLDER COMMAND...: runs COMMAND in FOLDER, its output dropped, and
# sets TAKEN to its wall-clock seconds; fails when the command fails.
time_in() {
  local folder=$1 start end status=0
  shift
  pushd "$folder" >/dev/null
  start=$EPOCHREALTIME
  "$@" >/dev/null 2>&1 || status=$?
  end=$EPOCHREALTIME
  popd >/dev/null
  if [ "$status" != 0 ]; then
    echo "failed ($status) in $folder: $*" >&2
    return 1
  fi
  TAKEN=$(awk -v s="$start" -v e="$end" 'BEGIN {printf "%.6f", e - s}')
}
