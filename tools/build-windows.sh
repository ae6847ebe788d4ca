#!/usr/bin/env bash
# Cross-builds sonBinder for 32-bit Windows with mingw-w64 into build-win/
# and writes build-win/sonbinder-win32.zip. Installs what it needs on a
# fresh Debian 12 machine first (apt-get as root, or through sudo), and does
# nothing there when everything is installed already.
#
#   bash tools/build-windows.sh          the programs, the components and the zip
#   bash tools/build-windows.sh --tests  the same and every test program
set -euo pipefail
cd "$(dirname "$0")/.."

with_tests=OFF
if [ "${1:-}" = "--tests" ]; then with_tests=ON; fi

packages=(
  cmake make pkg-config dpkg-dev locales
  libebur128-dev  # its version names the source built for Windows (build-deps.sh)
  g++-mingw-w64-i686-posix binutils-mingw-w64-i686 googletest
  wine wine32:i386 xvfb xauth
  # the window program's tests: screenshots, keys, the Japanese font, pixels
  imagemagick xdotool fonts-ipafont-gothic python3
)

as_root=()
if [ "$(id -u)" -ne 0 ]; then as_root=(sudo); fi

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done
. tools/source-lists.sh
if [ ${#missing[@]} -ne 0 ] || ! has_sources; then
  echo "Installing: ${missing[*]:-(source lists only)}"
  # wine32 is an i386 package; libogg and libvorbis come as source packages.
  if ! dpkg --print-foreign-architectures | grep -qx i386; then
    "${as_root[@]}" dpkg --add-architecture i386
  fi
  if ! has_sources; then add_sources; fi
  "${as_root[@]}" apt-get update -q
  DEBIAN_FRONTEND=noninteractive "${as_root[@]}" apt-get install -y -q --no-install-recommends \
    "${packages[@]}"
fi
# The tests run under the Japanese code page too (LC_ALL=ja_JP.UTF-8):
# Wine takes file names through the locale, which must exist.
if ! locale -a 2>/dev/null | grep -qix 'ja_JP.utf8'; then
  "${as_root[@]}" sed -i 's/^# *ja_JP.UTF-8 UTF-8/ja_JP.UTF-8 UTF-8/' /etc/locale.gen
  "${as_root[@]}" locale-gen >/dev/null
fi

bash tools/build-deps.sh windows "$PWD/build-win-deps"

jobs=$(nproc)
if [ "$jobs" -gt 8 ]; then jobs=8; fi
cmake -S . -B build-win -DCMAKE_TOOLCHAIN_FILE=cmake/toolchain-mingw32.cmake \
  -DCMAKE_BUILD_TYPE=RelWithDebInfo -DSONBINDER_WIN_DEPS="$PWD/build-win-deps" \
  -DSONBINDER_TESTS="$with_tests" >/dev/null
cmake --build build-win -j"$jobs"
echo "Written: build-win/sonbinder-win32.zip"
