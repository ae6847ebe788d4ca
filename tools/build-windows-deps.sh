#!/usr/bin/env bash
# Builds static libogg, libvorbis and libebur128 for 32-bit Windows from Debian's own
# source packages, with the flags that make the encoder's output the same
# bytes as the Linux build's, into a cache folder:
#   bash tools/build-windows-deps.sh [PREFIX]     (default build-win-deps/)
# A second call with the same sources, flags and script does nothing.
# The compilers and deb-src lines come from tools/build-windows.sh.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD
prefix=${1:-$root/build-win-deps}
host=i686-w64-mingw32
jobs=$(nproc)
if [ "$jobs" -gt 8 ]; then jobs=8; fi

# Debian's x86-64 library is built with -O2 -ffast-math; SSE2 instead of x87
# keeps float rounding the same as there.
ogg_cflags="-O2 -msse2 -mfpmath=sse"
vorbis_cflags="-O2 -ffast-math -msse2 -mfpmath=sse"
# libebur128 (--audio's loudness and true peak): Debian builds it with -O2
# alone; SSE2 for the same reason, so the Windows build measures the same.
ebur128_cflags="-O2 -msse2 -mfpmath=sse"

ogg_version=$(dpkg-query -W -f='${Version}' libogg-dev)
vorbis_version=$(dpkg-query -W -f='${Version}' libvorbis-dev)
# A binary rebuild ("+b1") has its source's version without the suffix.
ebur128_version=$(dpkg-query -W -f='${source:Version}' libebur128-dev)
key="libogg $ogg_version; libvorbis $vorbis_version; libebur128 $ebur128_version; $ogg_cflags; $vorbis_cflags; $ebur128_cflags; $(sha256sum "$0" | cut -c1-16)"
stamp=$prefix/.built
if [ -f "$stamp" ] && [ "$(cat "$stamp")" = "$key" ]; then
  echo "libogg, libvorbis and libebur128 for Windows: cached in $prefix"
  exit 0
fi

work=$prefix.work
rm -rf "$prefix" "$work"
mkdir -p "$work"
cd "$work"
# The same source versions as the Linux build's -dev packages.
apt-get source -qq "libogg=$ogg_version" "libvorbis=$vorbis_version" \
  "libebur128=$ebur128_version" >source.log 2>&1 ||
  { cat source.log; exit 1; }
ogg_src=$(find . -maxdepth 1 -type d -name 'libogg-*' | head -n1)
vorbis_src=$(find . -maxdepth 1 -type d -name 'libvorbis-*' | head -n1)
ebur128_src=$(find . -maxdepth 1 -type d -name 'libebur128-*' | head -n1)

# lib/os.h replaces rint() by floor(x + 0.5f) on Windows, which rounds
# halves differently from the C library's rint on Linux: keep the C
# library's.
sed -i 's|^#  define rint(x)   (floor((x)+0.5f))$|#  ifndef __MINGW32__\n&\n#  endif|' \
  "$vorbis_src/lib/os.h"
grep -q 'ifndef __MINGW32__' "$vorbis_src/lib/os.h" ||
  { echo "libvorbis lib/os.h: the rint line was not found" >&2; exit 1; }

(mkdir -p b/ogg && cd b/ogg &&
  "../../$ogg_src/configure" -q --host=$host CC=$host-gcc-posix --prefix="$prefix" \
    --disable-shared CFLAGS="$ogg_cflags" && make -s -j"$jobs" && make -s install) >ogg.log 2>&1 ||
  { tail -n 40 ogg.log; exit 1; }
(mkdir -p b/vorbis && cd b/vorbis &&
  PKG_CONFIG_LIBDIR="$prefix/lib/pkgconfig" "../../$vorbis_src/configure" -q --host=$host \
    CC=$host-gcc-posix --prefix="$prefix" --disable-shared --disable-docs --disable-examples \
    CFLAGS="$vorbis_cflags" && make -s -j"$jobs" && make -s install) >vorbis.log 2>&1 ||
  { tail -n 40 vorbis.log; exit 1; }

(cmake -S "$ebur128_src" -B b/ebur128 -DCMAKE_SYSTEM_NAME=Windows \
    -DCMAKE_C_COMPILER=$host-gcc-posix -DCMAKE_BUILD_TYPE=None -DCMAKE_C_FLAGS="$ebur128_cflags" \
    -DBUILD_SHARED_LIBS=OFF -DCMAKE_INSTALL_PREFIX="$prefix" -DCMAKE_INSTALL_LIBDIR=lib &&
  cmake --build b/ebur128 -j"$jobs" && cmake --install b/ebur128) >ebur128.log 2>&1 ||
  { tail -n 40 ebur128.log; exit 1; }
# The licence travels in the Windows zip.
mkdir -p "$prefix/share/doc/libebur128"
cp "$ebur128_src/COPYING" "$prefix/share/doc/libebur128/COPYING"

cd "$root"
rm -rf "$work"
echo "$key" >"$stamp"
echo "libogg, libvorbis and libebur128 for Windows: built into $prefix"
