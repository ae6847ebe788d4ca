#!/usr/bin/env bash
# The window program's whole run against the console program's, on the same
# project under Wine in Xvfb, side by side in one session: how much the log
# window's drawing costs a run.
#
#   bash ui/bench/run_window_vs_console.sh [WINDOWS_BUILD] [LINUX_BUILD] [FILES] [ROUNDS]
#                                          (defaults build-win, build, 1500, 3)
#
# WINDOWS_BUILD holds sonbinder.exe, sonbinder-console.exe, the components
# and window_probe.exe (tools/build-windows.sh --tests); LINUX_BUILD
# make_example_sounds. Each round runs, alternately, both programs on a fresh
# copy of a FILES-file project (half encoded to Ogg, half stored as WAV):
# the first run (which encodes) and the unchanged rerun (which prints its
# lines fastest). A console run is timed from start to exit; a window run
# from start until its title shows the outcome (the window then waits for
# the user and is closed). Prints each time and the ratio of the medians,
# window / console.
set -euo pipefail
cd "$(dirname "$0")/../.."
win=$(cd "${1:-build-win}" && pwd)
native=$(cd "${2:-build}" && pwd)
files=${3:-1500}
rounds=${4:-3}
bin=$win/bin
for file in "$bin/sonbinder.exe" "$bin/sonbinder-console.exe" "$bin/window_probe.exe" \
  "$native/bin/make_example_sounds"; do
  [ -e "$file" ] || { echo "missing: $file" >&2; exit 1; }
done

if [ "${SONBINDER_BENCH_INSIDE:-}" != 1 ]; then
  work=$(mktemp -d /tmp/sonbinder_window_bench_XXXXXX)
  trap 'rm -rf "$work"' EXIT
  export WINEPREFIX=$work/prefix WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
  unset DISPLAY
  mkdir -p "$WINEPREFIX"
  wineboot -i >/dev/null 2>&1 </dev/null
  wine reg add 'HKCU\Software\Wine\Fonts\Replacements' /v 'ＭＳ ゴシック' /t REG_SZ /d IPAGothic /f \
    >/dev/null 2>&1
  wine reg add 'HKCU\Software\Wine\X11 Driver' /v Managed /t REG_SZ /d N /f >/dev/null 2>&1
  wineserver -w
  "$native/bin/make_example_sounds" --bench "$files" "$work/project" >/dev/null
  SONBINDER_BENCH_INSIDE=1 BENCH_WORK=$work LC_ALL=ja_JP.UTF-8 \
    xvfb-run -a -s "-screen 0 1024x768x24" bash "$0" "$win" "$native" "$files" "$rounds"
  exit
fi

wineserver -p
trap 'wineserver -k 2>/dev/null || true' EXIT
wine cmd /c exit >/dev/null 2>&1 </dev/null
work=$BENCH_WORK

now() { date +%s.%N; }
seconds() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.3f", b - a }'; }
ratio() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.2f", b / a }'; }

# run_console FOLDER: seconds of one console run there.
run_console() {
  local t0 t1
  t0=$(now)
  (cd "$1" && wine "$bin/sonbinder-console.exe" Dir.hed >/dev/null 2>&1 </dev/null)
  t1=$(now)
  seconds "$t0" "$t1"
}

# run_window FOLDER: seconds of one window run there, up to its outcome.
run_window() {
  local t0 t1 program
  t0=$(now)
  (cd "$1" && exec wine "$bin/sonbinder.exe" Dir.hed >/dev/null 2>&1 </dev/null) &
  program=$!
  wine "$bin/window_probe.exe" wait-title "完了" 600 >/dev/null 2>&1 </dev/null
  t1=$(now)
  wine "$bin/window_probe.exe" close >/dev/null 2>&1 </dev/null
  wait "$program" || true
  seconds "$t0" "$t1"
}

median() { sort -g | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }

declare -a console_first window_first console_rerun window_rerun
for ((round = 1; round <= rounds; round++)); do
  for program in console window; do
    rm -rf "$work/run"
    cp -a "$work/project" "$work/run"
    first=$(run_$program "$work/run")
    rerun=$(run_$program "$work/run")
    printf 'round %d %-7s first %6.2f s  rerun %6.2f s\n' "$round" "$program" "$first" "$rerun"
    eval "${program}_first+=($first)"
    eval "${program}_rerun+=($rerun)"
  done
done
cf=$(printf '%s\n' "${console_first[@]}" | median)
wf=$(printf '%s\n' "${window_first[@]}" | median)
cr=$(printf '%s\n' "${console_rerun[@]}" | median)
wr=$(printf '%s\n' "${window_rerun[@]}" | median)
printf 'first run:  console %.2f s, window %.2f s, ratio %s\n' "$cf" "$wf" "$(ratio "$cf" "$wf")"
printf 'rerun:      console %.2f s, window %.2f s, ratio %s\n' "$cr" "$wr" "$(ratio "$cr" "$wr")"
