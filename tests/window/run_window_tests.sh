#!/usr/bin/env bash
# The window program's tests on a display: Wine under Xvfb (1024 x 768),
# with a Wine prefix and a wineserver of their own.
#
#   bash tests/window/run_window_tests.sh [WINDOWS_BUILD] [LINUX_BUILD]
#                                          (defaults build-win and build)
#
# WINDOWS_BUILD holds sonbinder.exe, its components, window_test.exe and
# window_probe.exe (tools/build-windows.sh --tests); LINUX_BUILD the example
# project, make_example_sounds and sonbinder-inspect. Runs, each from a copy
# of its project:
#   - window_test.exe: the window and its pane in the test's own process;
#   - the W example, given as a dropped file's whole Windows path: the
#     window's place and size, its outcome in the title, the lines in their
#     colours in their rows, the summary after them, Japanese text at fixed
#     pitch; closed after the end: exit code 0;
#   - the example with an empty folder as third row: the red line, "失敗"
#     in the title; closed: 1;
#   - a missing script: the message boxes with their caption and text, each
#     dismissed with Enter, their texts as red lines, then closing the
#     window: 1;
#   - no path: the open-file dialog, cancelled: 2;
#   - 60 files: the view following the end, then a table of keys and wheel
#     turns against the first visible line, the vertical bar, line-down and
#     page-down messages moving the drawn lines; closed after the end: 0;
#   - 60 files and an empty folder: the red line in view at the end and
#     "失敗"; a console run beside the open window takes the lock at once;
#     F5 after mending runs again to "完了"; Ctrl+A, Ctrl+C copy the log
#     with CR LF and the separator between the runs;
#   - 400 files closed during the run: 3, no volume, no table, and a
#     timetable that records exactly the files encoded;
#   - the example at 200 % (LogPixels 192): the doubled width, font and rows;
#   - 600 files (300 encoded) with --jobs 2: the title changes at least once
#     a second while the files are encoded, with the share done;
#   - on a second Xvfb screen of 1024 x 600, the example at 200 %: the window
#     moved left into the screen, its close button and bar on it.
# Screenshots go to WINDOWS_BUILD/window-tests/shots and are kept; a failed
# check names the screenshot it looked at.
set -euo pipefail
[ -n "${SONBINDER_WINDOW_TESTS_TRACE:-}" ] && set -x
# shellcheck source=../example_copy.sh
source "$(dirname "$0")/../example_copy.sh"
cd "$(dirname "$0")/../.."
root=$PWD
here=$root/tests/window
win=$(cd "${1:-build-win}" && pwd)
native=$(cd "${2:-build}" && pwd)
bin=$win/bin
out=$win/window-tests

# Outside the displays (no SONBINDER_WINDOW_TESTS_INSIDE): the checks of
# the files, the prefix, then this script again inside each display ("1":
# the 1024 x 768 one, "small": the 1024 x 600 one).
if [ -z "${SONBINDER_WINDOW_TESTS_INSIDE:-}" ]; then
  for file in "$bin/sonbinder.exe" "$bin/window_test.exe" "$bin/window_probe.exe" \
    "$native/example/w/Dir.hed" "$native/bin/make_example_sounds" \
    "$native/bin/sonbinder-inspect"; do
    if [ ! -e "$file" ]; then
      echo "missing: $file" >&2
      exit 1
    fi
  done
  export WINEPREFIX=${SONBINDER_WINDOW_WINEPREFIX:-$win/wine-prefix-window}
  export WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
  unset DISPLAY
  if [ ! -f "$WINEPREFIX/system.reg" ]; then
    echo "== making the Wine prefix $WINEPREFIX"
    mkdir -p "$WINEPREFIX"
    wineboot -i >/dev/null 2>&1 </dev/null
    # The log's font is found under its Japanese name; windows are drawn by
    # Wine itself (no window manager under Xvfb), which closes them at once.
    wine reg add 'HKCU\Software\Wine\Fonts\Replacements' /v 'ＭＳ ゴシック' /t REG_SZ \
      /d IPAGothic /f >/dev/null 2>&1
    wine reg add 'HKCU\Software\Wine\Fonts\Replacements' /v 'MS Gothic' /t REG_SZ \
      /d IPAGothic /f >/dev/null 2>&1
    wine reg add 'HKCU\Software\Wine\X11 Driver' /v Managed /t REG_SZ /d N /f >/dev/null 2>&1
  fi
  # The server must start inside the display: one left from above would
  # make window creation fail.
  wineserver -w
  rm -rf "$out"
  mkdir -p "$out/shots"
  export SONBINDER_WINDOW_TESTS_INSIDE=1
  code=0
  LC_ALL=ja_JP.UTF-8 xvfb-run -a -s "-screen 0 1024x768x24" bash "$0" "$win" "$native" || code=1
  # A small screen of its own: the place at 200 % does not fit it.
  export SONBINDER_WINDOW_TESTS_INSIDE=small
  LC_ALL=ja_JP.UTF-8 xvfb-run -a -s "-screen 0 1024x600x24" bash "$0" "$win" "$native" || code=1
  exit $code
fi

wineserver -p
trap 'wineserver -k 2>/dev/null || true' EXIT
# A command that fails outside a check stops the script: say where.
trap 'echo "FAILED: the test script stopped at line $LINENO"' ERR
wine cmd /c exit >/dev/null 2>&1 </dev/null
# 100 %, also after a run that stopped inside the 200 % test.
wine reg add 'HKCU\Control Panel\Desktop' /v LogPixels /t REG_DWORD /d 96 /f >/dev/null 2>&1

status=0
fail() {
  echo "FAILED: $*"
  status=1
}

probe() { wine "$bin/window_probe.exe" "$@" 2>/dev/null | tr -d '\r'; }

# geometry KEY: the numbers of one line of window_probe geometry.
# Nothing when the window is gone: the checks that use it then fail.
geometry() {
  probe geometry | awk -v key="$1" '$1 == key { $1 = ""; print substr($0, 2) }' || true
}

# start NAME ARGS...: runs sonbinder.exe in WORK/NAME (a copy of the
# project), its output in WORK/NAME.log; the process id in $program.
start() {
  local name=$1
  shift
  (cd "$out/$name" && exec wine "$bin/sonbinder.exe" "$@" >"$out/$name.log" 2>&1 </dev/null) &
  program=$!
  if ! probe wait-window 30 >/dev/null; then
    fail "$name: no program window"
  fi
}

# finish NAME EXPECTED: closes the window and checks the exit code.
finish() {
  probe close >/dev/null || fail "$1: no window to close"
  local code=0
  wait "$program" || code=$?
  if [ "$code" -ne "$2" ]; then
    fail "$1: exit code $code, expected $2"
    cat "$out/$1.log"
  fi
}

# wait_file PATH SECONDS
wait_file() {
  local i
  for ((i = 0; i < $2 * 10; i++)); do
    [ -e "$1" ] && return 0
    sleep 0.1
  done
  return 1
}

# shoot NAME CHECK...: screenshots until the pane passes every check (up
# to 10 s, as the program paints when it pumps); then reports the checks
# that still fail. Keeps the last screenshot as shots/NAME.png.
shoot() {
  local name=$1
  shift
  local pane
  pane=($(geometry pane))
  local shot=$out/shots/$name.png
  local i
  for ((i = 0; i < 20; i++)); do
    import -window root "$shot"
    convert "$shot" "$out/shots/$name.ppm"
    if python3 "$here/check_shot.py" "$out/shots/$name.ppm" "${pane[0]}" "${pane[1]}" "$@" \
      >"$out/shots/$name.checks"; then
      rm -f "$out/shots/$name.ppm" "$out/shots/$name.checks"
      return 0
    fi
    sleep 0.5
  done
  fail "$name (screenshot $shot):"
  cat "$out/shots/$name.checks"
  rm -f "$out/shots/$name.ppm"
}

blue=2020E0
black=202020
red=FF0000

if [ "$SONBINDER_WINDOW_TESTS_INSIDE" = small ]; then
  echo "== 200 % on a 1024 x 600 screen: the window inside the screen"
  wine reg add 'HKCU\Control Panel\Desktop' /v LogPixels /t REG_DWORD /d 192 /f >/dev/null 2>&1
  copy_example_sources "$native/example/w" "$out/small"
  start small Dir.hed
  probe wait-title "Dir.hed 完了" 60 >/dev/null || fail "small: the run did not end"
  frame=($(geometry frame))
  client=($(geometry client))
  pane=($(geometry pane))
  echo "small: frame ${frame[*]}, client ${client[*]}, pane ${pane[*]}"
  # At 290 it would reach past 1100: moved left just so far that its right
  # edge (the close button) is the screen's, at full width and height.
  [ "${frame[2]}" = 1024 ] || fail "small: the right edge at ${frame[2]}, expected 1024"
  [ "${frame[0]}" -ge 0 ] && [ "${frame[0]}" -lt 290 ] || fail "small: the left edge at ${frame[0]}"
  [ "${frame[1]} ${frame[3]}" = "0 600" ] || fail "small: top and bottom ${frame[1]} ${frame[3]}"
  [ "${client[2]}" = 800 ] || fail "small: client width ${client[2]}, expected 800"
  # 39 lines at 32 pixels outnumber the rows: the vertical bar is shown,
  # right of the pane's client area and left of the screen's edge (its
  # trough above the thumb, which the view at the end puts at the bottom).
  [ "$(geometry vbar)" = 1 ] || fail "small: no vertical bar"
  bar_left=$((pane[0] + pane[2]))
  [ $((bar_left + 16)) -le 1024 ] || fail "small: the bar begins at $bar_left, off the screen"
  rows=$((pane[3] / 32))
  first=$((39 - rows))
  SHOT_LINE_HEIGHT=32 SHOT_PANE_WIDTH=$((pane[2])) shoot small-200 \
    row:$((30 - first)):$blue:80 row:$((31 - first)):$blue:80 row:$((rows - 1)):$black:80 \
    "bar:$((pane[2] + 2)):$((pane[2] + 24)):80:200"
  finish small 0
  wine reg add 'HKCU\Control Panel\Desktop' /v LogPixels /t REG_DWORD /d 96 /f >/dev/null 2>&1
  if [ "$status" -eq 0 ]; then
    echo "Small-screen window tests passed (screenshots in $out/shots)."
  else
    echo "Small-screen window tests FAILED (screenshots in $out/shots)."
  fi
  exit $status
fi

echo "== the window and its pane (window_test.exe)"
# Its notices go to standard error: the class-name test expects one.
if (cd "$out" && SONBINDER_TEST_NO_MESSAGE_BOX=1 wine "$bin/window_test.exe" >window_test.log 2>&1); then
  tr -d '\r' <"$out/window_test.log" | grep -E '^\[  PASSED'
else
  tr -d '\r' <"$out/window_test.log"
  fail "window_test.exe"
fi

echo "== the W example"
copy_example_sources "$native/example/w" "$out/example"
# Started as by a "Dir.hed" dropped on the program: its whole Windows path.
start example "$(winepath -w "$out/example/Dir.hed" 2>/dev/null)"
wait_file "$out/example/soundWA.wai" 60 || fail "example: no table written"
wait_file "$out/example/soundWB.qpk" 60 || fail "example: no volume written"
frame=($(geometry frame))
client=($(geometry client))
[ "${frame[0]} ${frame[1]}" = "290 0" ] || fail "example: the window is at ${frame[*]}"
[ "${client[2]}" = 400 ] || fail "example: client width ${client[2]}"
[ "${client[3]}" -ge 728 ] && [ "${client[3]}" -le 768 ] || fail "example: client height ${client[3]}"
[ "$(geometry vbar)" = 0 ] || fail "example: a vertical bar for 39 lines"
# The title shows the outcome once the run has ended.
title=$(probe wait-title "Dir.hed 完了" 30 | sed -n 's/^title //p') ||
  fail "example: title $title"
# The project's folder names it: two windows on two projects differ.
[ "$title" = "sonBinder: example\Dir.hed 完了" ] || fail "example: title $title"
# Rows: 0 "*** se\実行開始 ***", 1-16 the Ogg files, 17 "*** voice\実行開始 ***",
# 18-29 the WAV files, 30 "*** Link実行中 ***", 31 "*** リンク終了 ***", 32-38 the
# summary (near black, as on the console with --verbose). The first line's
# 19 bytes at 7 pixels each end near x = 135: its 4 kanji are two columns
# wide, not boxes of a font without them (16 pixels each).
shoot example \
  row:0:$blue:40 row:1:$black:40 row:16:$black:40 row:17:$blue:40 row:29:$black:40 \
  row:30:$blue:40 row:31:$blue:40 norow:0:$black norow:31:$black row:32:$black:40 \
  row:38:$black:40 norow:32:$blue norow:39:$black norow:39:$blue ink:0:120 \
  pixel:200:690:FFFFFF pixel:5:600:FFFFFF
summary=$(probe copy | tail -n 8)
echo "$summary" | grep -q '^  row se\\ (ogg): 16 checked, 16 encoded, 0 current, 16 stored$' ||
  fail "example: the summary in the log: $summary"
finish example 0
for file in soundWA.qpk soundWB.qpk soundWA.wai se/ogg/timetable.dat; do
  [ -s "$out/example/$file" ] || fail "example: $file not written"
done

echo "== an empty folder: the red line"
copy_example_sources "$native/example/w" "$out/empty"
mkdir -p "$out/empty/empty"
printf '"c", 3, "empty\\", "wav", 0, 200\r\n' >>"$out/empty/Dir.hed"
start empty Dir.hed
title=$(probe wait-title "Dir.hed 失敗" 60 | sed -n 's/^title //p') || fail "empty: title $title"
shoot empty row:30:$blue:40 row:31:$red:40 norow:32:$blue norow:31:$blue
[ ! -e "$out/empty/soundWA.wai" ] || fail "empty: a table was written"
finish empty 1

echo "== a missing script: the message box"
mkdir -p "$out/missing"
start missing nothere.hed
# A missing script: the token reader's message, then the script's own.
box=$(probe wait-box 30) || fail "missing: no message box"
[ "$(echo "$box" | sed -n 's/^caption //p')" = "[sonBinder]" ] || fail "missing: box $box"
[ "$(echo "$box" | sed -n 's/^text //p')" = "[nothere.hed]ファイルが見つかりません。" ] ||
  fail "missing: box $box"
# It stands over the log window and shows the error icon.
[ "$(echo "$box" | sed -n 's/^owner //p')" = "sonBinder" ] || fail "missing: box owner: $box"
[ "$(echo "$box" | sed -n 's/^icon //p')" = "error" ] || fail "missing: box icon: $box"
import -window root "$out/shots/missing-box.png"
# box_after_enter TEXT: Enter dismisses the box; TEXT is the next box's text,
# or empty when none follows.
box_after_enter() {
  xdotool key Return
  local i shown=""
  for ((i = 0; i < 50; i++)); do
    shown=$(probe wait-box 0 | sed -n 's/^text //p' || true)
    [ "$shown" = "$1" ] && return 0
    sleep 0.1
  done
  fail "missing: after Enter the box shows \"$shown\", expected \"$1\""
}
box_after_enter "#SonBinderがありません"
box_after_enter ""
# The run stopped before any line but those of the boxes: their texts stay
# in the log as red lines, then where (the end of the missing file, row 2),
# then the summary; the title says it failed.
shoot missing row:0:$red:40 row:1:$red:40 norow:0:$black row:2:$red:40 row:3:$black:40 \
  pixel:200:300:FFFFFF
title=$(probe wait-title "nothere.hed 失敗" 10 | sed -n 's/^title //p') ||
  fail "missing: title $title"
finish missing 1

echo "== LF-only line ends: the two boxes, then the place in a red line"
mkdir -p "$out/lf"
printf '"#SonBinder"\n"seWA.QPK"\n' >"$out/lf/Dir.hed"
start lf Dir.hed
box=$(probe wait-box 30) || fail "lf: no message box"
[ "$(echo "$box" | sed -n 's/^text //p')" = "解析不能な文字が出現しました" ] || fail "lf: box $box"
box_after_enter "[Dir.hed]の解析に失敗しました"
box_after_enter ""
# Rows 0 and 1: the boxes' texts; row 2: where, in red, with no box of its
# own; then the summary.
shoot script-error-line row:0:$red:40 row:1:$red:40 row:2:$red:40 norow:2:$black \
  row:3:$black:40 norow:3:$red
log=$(probe copy) || fail "lf: nothing copied"
[ "$(echo "$log" | sed -n 4p)" = "[Dir.hed]1行目13文字目: 改行がLFだけです" ] ||
  fail "lf: the third line: $(echo "$log" | sed -n 4p)"
probe wait-title "Dir.hed 失敗" 10 >/dev/null || fail "lf: title $(geometry title)"
finish lf 1

echo "== started by cmd with a redirection: the quoted path and the blank cmd leaves"
copy_example_sources "$native/example/w" "$out/cmd"
printf '@echo off\r\n"%s" "Dir.hed" > nul\r\n' "$(winepath -w "$bin/sonbinder.exe" 2>/dev/null)" \
  >"$out/cmd/run.bat"
(cd "$out/cmd" && exec wine cmd /c run.bat >"$out/cmd.log" 2>&1 </dev/null) &
program=$!
probe wait-window 30 >/dev/null || fail "cmd: no program window"
title=$(probe wait-title "Dir.hed 完了" 60 | sed -n 's/^title //p') || fail "cmd: title $title"
probe close >/dev/null || fail "cmd: no window to close"
wait "$program" || true
[ -s "$out/cmd/soundWA.wai" ] || fail "cmd: no table written"

echo "== Shift+F5 and the context menu's チェック: every problem of the project"
copy_example_sources "$native/example/w" "$out/check"
mkdir -p "$out/check/empty"
printf 'RIF' >"$out/check/voice/bad99.wav"
printf '"c", 3, "empty\\", "wav", 0, 200\r\n"d", 4, "none\\", "wav", 0, 300\r\n' \
  >>"$out/check/Dir.hed"
start check Dir.hed
# The run stops at the first bad source, with its box.
box=$(probe wait-box 60) || fail "check: no message box for the bad source"
box_after_enter ""
probe wait-title "Dir.hed 失敗" 30 >/dev/null || fail "check: no 失敗: $(geometry title)"
probe shift-f5
title=$(probe wait-title "チェック 問題3件" 30 | sed -n 's/^title //p') ||
  fail "check: title after Shift+F5: $title"
[ "$title" = "sonBinder: check\\Dir.hed チェック 問題3件" ] || fail "check: title $title"
log=$(probe copy) || fail "check: nothing copied"
# The lines after the separator: the stage line, each problem (the missing
# folder's detail after its line), the count.
listing=$(echo "$log" | sed -n '/^-\{8\} .* -\{8\}$/,$p' | tail -n +2)
expected='*** チェック開始 ***
[voice\bad99.wav] RIFFフォーマットではありません
[empty\]にwavファイルがありません
[none\]にwavファイルがありません
[none\]というフォルダはありません
*** チェック終了: 問題3件 ***'
[ "$listing" = "$expected" ] || fail "check: the listing:
$listing"
# Rows in view, from the line numbers of the copied log (all lines fit).
total=$(($(echo "$log" | wc -l) - 1))
pane=($(geometry pane))
[ "$total" -lt $((pane[3] / 16)) ] || fail "check: $total lines do not fit the pane"
first=$(($(echo "$log" | tail -n +2 | grep -n '^\*\*\* チェック開始' | cut -d: -f1) - 1))
shoot check-listing row:$first:$blue:40 row:$((first + 1)):$red:40 row:$((first + 2)):$red:40 \
  row:$((first + 3)):$red:40 row:$((first + 4)):$red:40 row:$((first + 5)):$blue:40 \
  norow:$((first + 6)):$black
# The context menu's second item checks again, after another separator.
probe menu 2 || fail "check: no context menu"
for ((i = 0; i < 50; i++)); do
  [ "$(probe copy | grep -c '^\*\*\* チェック開始 \*\*\*$')" = 2 ] && break
  sleep 0.2
done
[ "$i" -lt 50 ] || fail "check: the menu's チェック did not check again"
[ ! -e "$out/check/soundWA.wai" ] || fail "check: a table was written"
finish check 1

echo "== started without a path: the open-file dialog, cancelled"
start_bare() {
  (cd "$out/missing" && exec wine "$bin/sonbinder.exe" >"$out/bare.log" 2>&1 </dev/null) &
  program=$!
}
start_bare
dialog=$(probe cancel-dialog 30) || fail "bare: no open-file dialog"
code=0
wait "$program" || code=$?
[ "$code" -eq 2 ] || fail "bare: exit code $code after the dialog was cancelled, expected 2"

echo "== 60 files: following the end, the vertical bar, keys, wheel and scrolling"
"$native/bin/make_example_sounds" --bench 60 "$out/long" >/dev/null
start long Dir.hed
probe wait-title "Dir.hed 完了" 60 >/dev/null || fail "long: the run did not end"
pane=($(geometry pane))
rows=$((pane[3] / 16))
[ "$(geometry vbar)" = 1 ] || fail "long: no vertical bar for 71 lines"
# The summary's row lines are wider than the pane's 50 columns.
[ "$(geometry hbar)" = 1 ] || fail "long: no horizontal bar for the summary's lines"
# Lines: 0 "*** se\実行開始 ***", 1-30 se, 31 "*** sys\実行開始 ***", 32-61 sys,
# 62 "*** Link実行中 ***", 63 "*** リンク終了 ***", then the summary.
log=$(probe copy)
total=$(($(echo "$log" | wc -l) - 1))
[ "$total" -ge 70 ] || fail "long: $total lines copied"
# view FIRST: the checks of every row in view when line FIRST is at the top.
view() {
  local r i
  for ((r = 0; r < rows; r++)); do
    i=$(($1 + r))
    [ "$i" -lt "$total" ] || break
    case $i in
      0 | 31 | 62 | 63) echo "row:$r:$blue:30" ;;
      *) echo "row:$r:$black:30 norow:$r:$blue" ;;
    esac
  done
}
end=$((total - rows))
# The view followed the lines: the summary's last line is in the bottom row.
shoot long-end $(view $end)
probe key home
# The bar lies right of the pane's client area; its trough is light gray
# below the thumb.
shoot long-home $(view 0) \
  "bar:$((pane[2] + 2)):$((pane[2] + 12)):$((pane[3] - 60)):$((pane[3] - 30))"
# Input -> the first visible line, each from where the one before left it
# (Wine's default of 3 lines per wheel notch).
paged=$((4 + rows < end ? 4 + rows : end))
for step in "wheel -120:3" "wheel 120:0" "key down 2:2" "key up:1" "wheel -60 2:4" \
  "key page-down:$paged" "key page-up:$((paged - rows > 0 ? paged - rows : 0))" \
  "key end:$end" "key home:0" "wheel 120:0" "key up:0"; do
  input=${step%%:*}
  first=${step##*:}
  probe $input
  shoot "long-${input// /_}-$first" $(view "$first")
done
probe scroll v line-down 3
shoot long-line-down row:0:$black:40 norow:0:$blue row:28:$blue:40 row:27:$black:40
probe scroll v page-down
# The first visible line is now 3 + one page: lines 62 and 63 are in view.
first=$((3 + rows))
if [ "$first" -le 62 ]; then
  shoot long-page-down row:$((62 - first)):$blue:40 row:$((63 - first)):$blue:40 \
    row:$((61 - first)):$black:40 row:$((64 - first)):$black:40 norow:$((64 - first)):$blue
else
  fail "long: $rows rows in view, the page-down check needs at most 59"
fi
finish long 0

echo "== a long run ending in a red line, the lock, F5 after mending, copying"
"$native/bin/make_example_sounds" --bench 60 "$out/mend" >/dev/null
cp "$out/mend/Dir.hed" "$out/mend/Dir.hed.good"
mkdir -p "$out/mend/empty"
printf '"c", 3, "empty\\", "wav", 0, 5000\r\n' >>"$out/mend/Dir.hed"
start mend Dir.hed
probe wait-title "Dir.hed 失敗" 60 >/dev/null || fail "mend: no 失敗 in the title: $(geometry title)"
# The red line comes after 63 lines, below the first page: the view followed.
shoot mend-failed anyrow:$red:40
# The run is over while the window stays open: the lock is free, and a
# second run on the project starts at once.
cp "$out/mend/Dir.hed.good" "$out/mend/Dir.hed"
code=0
(cd "$out/mend" && timeout 60 wine "$bin/sonbinder-console.exe" Dir.hed >"$out/mend-console.log" \
  2>&1 </dev/null) || code=$?
[ "$code" -eq 0 ] || fail "mend: the console run beside the open window ended with $code"
grep -q "別のsonBinder" "$out/mend-console.log" && fail "mend: the console run waited for the lock"
# F5 runs the mended project again in the same window, after a separator.
probe key f5
probe wait-title "Dir.hed 完了" 60 >/dev/null || fail "mend: no 完了 after F5: $(geometry title)"
copied=$(probe copy) || fail "mend: nothing copied"
# CR LF after every line, no bare line feed.
ends=$(echo "$copied" | head -n 1)
lines=$(($(echo "$copied" | wc -l) - 1))
[ "$ends" = "crlf $lines lf 0" ] || fail "mend: copied line ends: $ends for $lines lines"
echo "$copied" | sed -n 2p | grep -qx '\*\*\* se\\実行開始 \*\*\*' ||
  fail "mend: the first line copied: $(echo "$copied" | sed -n 2p)"
# The separator names the script that F5 ran again.
echo "$copied" | grep -qx -- '-\{8\} [A-Z]:\\.*\\mend\\Dir\.hed -\{8\}' ||
  fail "mend: no separator line naming the script before the second run"
[ "$(echo "$copied" | grep -c '^\*\*\* リンク終了 \*\*\*$')" = 1 ] ||
  fail "mend: the end line of the second run"
finish mend 0

echo "== 200 % (LogPixels 192): the font, the rows and the width doubled"
wine reg add 'HKCU\Control Panel\Desktop' /v LogPixels /t REG_DWORD /d 192 /f >/dev/null 2>&1
copy_example_sources "$native/example/w" "$out/dpi200"
start dpi200 Dir.hed
probe wait-title "Dir.hed 完了" 60 >/dev/null || fail "dpi200: the run did not end"
client=($(geometry client))
[ "${client[2]}" = 800 ] || fail "dpi200: client width ${client[2]}, expected 800"
pane=($(geometry pane))
rows=$((pane[3] / 32))
# 39 lines, followed to the end: lines 30 and 31 are the blue end lines.
first=$((39 - rows))
SHOT_LINE_HEIGHT=32 SHOT_PANE_WIDTH=800 shoot dpi200 row:$((30 - first)):$blue:80 \
  row:$((31 - first)):$blue:80 row:$((32 - first)):$black:80 norow:$((32 - first)):$blue \
  row:$((rows - 1)):$black:80
finish dpi200 0
wine reg add 'HKCU\Control Panel\Desktop' /v LogPixels /t REG_DWORD /d 96 /f >/dev/null 2>&1

echo "== 600 files, 300 encoded on 2 threads: the title during the run"
"$native/bin/make_example_sounds" --bench 600 "$out/title" >/dev/null
start title --jobs 2 Dir.hed
# The first title of the encoded row; then a screenshot of the title bar.
probe wait-title "%)" 60 >/dev/null || fail "title: no share in the title"
import -window root "$out/shots/title-during-run.png"
probe watch-title "Dir.hed 完了" 120 >"$out/title.titles" || fail "title: the run did not end"
# The encoded row's titles: "sonBinder: se\ DONE/300 NAME (SHARE%)", each
# with the share of DONE, at most a second apart, DONE never going back.
awk '
  $3 == "sonBinder:" && $4 == "se\\" {
    split($5, count, "/")
    share = substr($7, 2) + 0
    if (count[2] != 300 || $7 !~ /^\([0-9]+%\)$/ || share != int(count[1] * 100 / 300)) {
      print "bad title: " $0; bad = 1
    }
    if (n > 0 && $2 - last > 1000) { print "gap of " ($2 - last) " ms before: " $0; bad = 1 }
    if (n > 0 && count[1] + 0 < done) { print "back: " $0; bad = 1 }
    last = $2; done = count[1] + 0; n++
  }
  END {
    if (n < 3) { print n " titles of the encoded row"; bad = 1 }
    exit bad
  }' "$out/title.titles" >"$out/title.checks" ||
  fail "title: $(cat "$out/title.checks"; head -5 "$out/title.titles")"
echo "title: $(grep -c 'se\\ ' "$out/title.titles") titles of the encoded row"
[ "$(tail -n 1 "$out/title.titles" | cut -d' ' -f3-)" = "sonBinder: title\Dir.hed 完了" ] ||
  fail "title: the last title: $(tail -n 1 "$out/title.titles")"
finish title 0

echo "== 400 files, closed during the run"
"$native/bin/make_example_sounds" --bench 400 "$out/closed" >/dev/null
start closed Dir.hed
probe wait-vbar 60 >/dev/null || fail "closed: the lines did not fill the pane"
finish closed 3
encoded=$(find "$out/closed/se/ogg" -name '*.ogg' | wc -l)
[ "$encoded" -gt 0 ] && [ "$encoded" -lt 200 ] || fail "closed: $encoded Ogg files, expected part of 200"
# The timetable records exactly the files encoded before the close.
records=$("$native/bin/sonbinder-inspect" timetable "$out/closed/se/ogg/timetable.dat" 2>&1 || true)
echo "$records" | grep -q "timetable.dat: $encoded records;" ||
  fail "closed: the timetable does not hold the $encoded encoded files: $(echo "$records" | head -1)"
echo "$records" | grep -q "^$encoded current, 0 stale;" ||
  fail "closed: the timetable's records are not all current: $(echo "$records" | tail -1)"
ls "$out/closed"/*.qpk "$out/closed"/*.wai >/dev/null 2>&1 && fail "closed: volumes or table written"
echo "closed after $encoded of 200 encodings"

if [ "$status" -eq 0 ]; then
  echo "Window tests passed (screenshots in $out/shots)."
else
  echo "Window tests FAILED (screenshots in $out/shots)."
fi
exit $status
