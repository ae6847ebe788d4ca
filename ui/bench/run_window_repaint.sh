#!/usr/bin/env bash
# Runs window_repaint_bench.exe (the log pane repainted with 100 and with
# 100 000 lines, side by side) under Wine in Xvfb, with a Wine prefix of its
# own that is removed afterwards.
#
#   bash ui/bench/run_window_repaint.sh [WINDOWS_BUILD] [ROUNDS] [REPAINTS]
#                                       (defaults build-win, 9, 200)
set -euo pipefail
cd "$(dirname "$0")/../.."
bin=$(cd "${1:-build-win}" && pwd)/bin
[ -x "$bin/window_repaint_bench.exe" ] || { echo "build $bin/window_repaint_bench.exe first" >&2; exit 1; }
prefix=$(mktemp -d /tmp/sonbinder_repaint_XXXXXX)
trap 'rm -rf "$prefix"' EXIT
export WINEPREFIX=$prefix WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
unset DISPLAY
wineboot -i >/dev/null 2>&1 </dev/null
wine reg add 'HKCU\Software\Wine\Fonts\Replacements' /v 'ＭＳ ゴシック' /t REG_SZ /d IPAGothic /f \
  >/dev/null 2>&1
wine reg add 'HKCU\Software\Wine\X11 Driver' /v Managed /t REG_SZ /d N /f >/dev/null 2>&1
wineserver -w
LC_ALL=ja_JP.UTF-8 xvfb-run -a -s "-screen 0 1024x768x24" bash -c '
  wineserver -p; wine cmd /c exit >/dev/null 2>&1 </dev/null
  wine "$0/window_repaint_bench.exe" "$1" "$2" | tr -d "\r"; rc=$?
  wineserver -k; exit $rc' "$bin" "${2:-9}" "${3:-200}"
