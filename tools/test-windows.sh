#!/usr/bin/env bash
# Builds the Windows programs and their tests (tools/build-windows.sh) and
# runs the tests under Wine: every test under the system code page 1252
# (LANG=C.UTF-8), then the whole-run tests and the tests of Japanese names
# (label "codepage") again under code page 932 (LC_ALL=ja_JP.UTF-8). The
# Windows runs of the example are compared with the Linux build's in build/,
# which is built here when it is missing.
#
# The Wine prefix lives in build-win/wine-prefix (made on first use); the
# tests run inside Xvfb, with one wineserver kept running for the whole test
# run and ended afterwards.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD

jobs=$(nproc)
if [ "$jobs" -gt 8 ]; then jobs=8; fi

# The window tests read the timetable of an interrupted run back with the
# Linux build's inspector.
if [ ! -x build/bin/sonbinder ] || [ ! -f build/example/w/Dir.hed ] ||
  [ ! -x build/bin/sonbinder-inspect ]; then
  bash tools/setup.sh
  cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
  cmake --build build -j"$jobs" --target sonbinder example_project sonbinder-inspect >/dev/null
fi

bash tools/build-windows.sh --tests
cmake -S . -B build-win -DSONBINDER_NATIVE_BUILD="$root/build" >/dev/null

export WINEPREFIX=${SONBINDER_WINEPREFIX:-$root/build-win/wine-prefix}
export WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
export JOBS=$jobs
if [ ! -f "$WINEPREFIX/system.reg" ]; then
  echo "== making the Wine prefix $WINEPREFIX"
  mkdir -p "$WINEPREFIX"
  env -u DISPLAY wineboot -i >/dev/null 2>&1 </dev/null
fi
# A server left from a command without a display would keep windows from
# being made: end it before the tests start their own inside Xvfb.
wineserver -w

# The tests run inside a virtual X display, for the programs that open
# windows, with one persistent wineserver started there: without it every
# test process pays for starting Wine's services, and they hold ctest's
# output pipe.
status=0
xvfb-run -a -s "-screen 0 1024x768x24" bash -c '
  wineserver -p
  wine cmd /c exit >/dev/null 2>&1 </dev/null
  status=0
  echo "== Windows tests under Wine, code page 1252 (LANG=C.UTF-8)"
  (cd build-win && env -u LC_ALL LANG=C.UTF-8 ctest --output-on-failure -j"$JOBS") || status=1
  echo "== Windows whole-run tests under Wine, code page 932 (LC_ALL=ja_JP.UTF-8)"
  (cd build-win && LC_ALL=ja_JP.UTF-8 ctest --output-on-failure -j"$JOBS" -L codepage) || status=1
  wineserver -k 2>/dev/null || true
  exit $status' || status=1
# The window program on a display: a prefix, a wineserver and an Xvfb of
# their own (tests/window/run_window_tests.sh).
echo "== the window program under Wine and Xvfb (code page 932)"
bash tests/window/run_window_tests.sh build-win build || status=1
exit $status
