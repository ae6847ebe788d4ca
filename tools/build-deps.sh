#!/usr/bin/env bash
# Builds the encoder's libraries from Debian's own source packages, static,
# into a cache folder, for one of the two builds:
#   bash tools/build-deps.sh linux   [PREFIX]   (default build-linux-deps/)
#   bash tools/build-deps.sh windows [PREFIX]   (default build-win-deps/)
# linux: libvorbis (PIC, linked into Tunepress.so) and the maths set;
#   libogg stays Debian's shared library: it only frames packets and sums
#   CRCs, in integers, so it cannot change an encoding's bytes.
# windows: libogg, libvorbis, the maths set and libebur128 for 32-bit
#   Windows (mingw-w64).
# A second call with the same sources, flags and script does nothing. The
# deb-src lines come from tools/setup.sh (Linux) or tools/build-windows.sh.
#
# The Vorbis encoder's bytes follow every rounding of its float arithmetic
# and of the maths functions its set-up calls (exp, log, pow, atan, sin,
# cos, sincos, ...). So that both builds, on every CPU, give the same bytes:
# - libvorbis is compiled with the same flags on both, apart from the
#   target's own (-fPIC; -msse2 -mfpmath=sse on i686, whose x87 default
#   rounds differently). The flags are given to make, replacing those
#   libvorbis's configure chooses by host (-O3 -ffast-math on Linux, -O3
#   elsewhere). -ffast-math is left out: it lets the compiler reassociate,
#   use reciprocals and vectorise reductions as each target's cost model
#   decides, so the two targets may round differently. -ffp-contract=off:
#   no fused multiply-adds, whatever the CPU or a later -march. -O3 and
#   -fno-math-errno change no value: without -ffast-math the compiler keeps
#   every IEEE operation as written (vectorised loops do the same operation
#   on each element), and -fno-math-errno only lets sqrt be the one
#   correctly rounded instruction instead of a call that may set errno.
# - The maths functions come from Debian's musl source package: its generic
#   C files (src/math/*.c, not the arch assembly), compiled with the same
#   flags, against musl's own headers, into libmusl_maths.a. glibc picks FMA
#   variants of exp, log, pow and sin by CPU at run time, and mingw-w64 and
#   msvcrt.dll round other arguments than glibc does; this set gives the
#   same results on x86-64 and on i686 for every argument the encoder uses.
#   Its symbols are renamed (exp -> musl_exp, ...), in the set and in the
#   libvorbis archives alike, so nothing in libvorbis binds to the C
#   library's maths; the script fails if a maths reference is left.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD
target=${1:-}
case $target in
  linux) prefix=${2:-$root/build-linux-deps} ;;
  windows) prefix=${2:-$root/build-win-deps} ;;
  *) echo "usage: bash tools/build-deps.sh linux|windows [PREFIX]" >&2; exit 2 ;;
esac
jobs=$(nproc)
if [ "$jobs" -gt 8 ]; then jobs=8; fi

# The flags of the encoder's libraries on both targets.
common_cflags="-O3 -ffp-contract=off -fno-math-errno"
if [ "$target" = windows ]; then
  host=i686-w64-mingw32
  cc=$host-gcc-posix
  target_cflags="-msse2 -mfpmath=sse"
  musl_arch=i386
  symbol_prefix=_  # i686 PE symbols carry a leading underscore
  nm_tool=$host-nm
  objcopy_tool=$host-objcopy
  ar_tool=$host-ar
else
  host=
  cc=gcc
  target_cflags="-fPIC"
  musl_arch=x86_64
  symbol_prefix=
  nm_tool=nm
  objcopy_tool=objcopy
  ar_tool=ar
fi
vorbis_cflags="$common_cflags $target_cflags"
# musl's own build flags for its maths (its configure: C99, freestanding,
# its headers only, excess precision as the standard says, no assumption
# of the rounding mode), then the same flags as libvorbis.
musl_cflags="-std=c99 -ffreestanding -nostdinc -fexcess-precision=standard -frounding-math -D_XOPEN_SOURCE=700 $vorbis_cflags"
ogg_cflags="-O2 -msse2 -mfpmath=sse"
# libebur128 (--audio's loudness and true peak): Debian builds it with -O2
# alone; SSE2 for the same reason, so the Windows build measures the same.
ebur128_cflags="-O2 -msse2 -mfpmath=sse"

# The maths functions libvorbis calls, and the musl files that define them
# and their helpers (the script fails below if one is missing); and musl's
# qsort: libvorbis sorts values by magnitude, where equal ones come out in
# the order the C library's sort leaves them (glibc's merge sort keeps it,
# msvcrt.dll's quicksort does not).
musl_files="$(printf 'math/%s ' acos acosf atan ceil cos exp exp_data fabs floor ldexp log log_data \
  pow pow_data scalbn sin sincos sincosf sqrt sqrt_data sqrtf __cos __cosdf __sin __sindf \
  __rem_pio2 __rem_pio2_large __rem_pio2f __math_divzero __math_invalid __math_invalidf \
  __math_oflow __math_uflow __math_xflow) stdlib/qsort stdlib/qsort_nr"

ogg_version=$(dpkg-query -W -f='${Version}' libogg-dev)
vorbis_version=$(dpkg-query -W -f='${Version}' libvorbis-dev)
# The maths set: the newest musl source the lists offer (no -dev package
# of it is installed to follow); the encoder identity names it.
musl_version=$(apt-cache showsrc musl | sed -n 's/^Version: //p' | sort -V | tail -n1)
if [ -z "$musl_version" ]; then
  echo "no musl source package in the lists (deb-src lines: tools/setup.sh)" >&2
  exit 1
fi
if [ "$target" = windows ]; then
  # A binary rebuild ("+b1") has its source's version without the suffix.
  ebur128_version=$(dpkg-query -W -f='${source:Version}' libebur128-dev)
  key="libogg $ogg_version; libvorbis $vorbis_version; musl $musl_version; libebur128 $ebur128_version; $ogg_cflags; $vorbis_cflags; $musl_cflags; $ebur128_cflags"
else
  key="libvorbis $vorbis_version; musl $musl_version; $vorbis_cflags; $musl_cflags"
fi
key="$key; $(sha256sum "$0" | cut -c1-16)"
stamp=$prefix/.built
if [ -f "$stamp" ] && [ "$(cat "$stamp")" = "$key" ]; then
  echo "encoder libraries for $target: cached in $prefix"
  exit 0
fi

work=$prefix.work
rm -rf "$prefix" "$work"
mkdir -p "$work"
cd "$work"
# The same source versions as the Linux build's -dev packages.
sources=("libvorbis=$vorbis_version" "musl=$musl_version")
if [ "$target" = windows ]; then
  sources+=("libogg=$ogg_version" "libebur128=$ebur128_version")
fi
apt-get source -qq "${sources[@]}" >source.log 2>&1 || { cat source.log; exit 1; }
vorbis_src=$(find . -maxdepth 1 -type d -name 'libvorbis-*' | head -n1)
musl_src=$PWD/$(find . -maxdepth 1 -type d -name 'musl-*' | head -n1)

# The maths set, against musl's own headers only.
mkdir -p b/musl/bits
sed -f "$musl_src/tools/mkalltypes.sed" "$musl_src/arch/$musl_arch/bits/alltypes.h.in" \
  "$musl_src/include/alltypes.h.in" >b/musl/bits/alltypes.h
objects=()
for f in $musl_files; do
  $cc $musl_cflags -I"$musl_src/arch/$musl_arch" -I"$musl_src/arch/generic" -Ib/musl \
    -I"$musl_src/src/include" -I"$musl_src/src/internal" -I"$musl_src/include" \
    -c "$musl_src/src/$f.c" -o "b/musl/${f##*/}.o" 2>>musl.log ||
    { cat musl.log; exit 1; }
  objects+=("b/musl/${f##*/}.o")
done
$ar_tool rcs b/libmusl_maths.a "${objects[@]}"
# Every global name of the set gets the prefix musl_, its own references
# too; memcpy (qsort's) is the only name it may take from the C library.
$nm_tool -g --defined-only b/libmusl_maths.a | awk 'NF == 3 { print $3 }' | sort -u |
  sed -n "s/^$symbol_prefix\(.*\)$/& ${symbol_prefix}musl_\1/p" >maths.map
$objcopy_tool --redefine-syms=maths.map b/libmusl_maths.a
left=$($nm_tool -u b/libmusl_maths.a | awk '$1 == "U" { print $2 }' | sort -u |
  grep -v -e "^${symbol_prefix}musl_" -e "^${symbol_prefix}memcpy\$" || true)
if [ -n "$left" ]; then
  echo "the maths set refers to names outside itself: $left" >&2
  exit 1
fi

# lib/os.h replaces rint() by floor(x + 0.5f) on Windows, which rounds
# halves differently from rint elsewhere: keep rint.
sed -i 's|^#  define rint(x)   (floor((x)+0.5f))$|#  ifndef __MINGW32__\n&\n#  endif|' \
  "$vorbis_src/lib/os.h"
grep -q 'ifndef __MINGW32__' "$vorbis_src/lib/os.h" ||
  { echo "libvorbis lib/os.h: the rint line was not found" >&2; exit 1; }

if [ "$target" = windows ]; then
  ogg_src=$(find . -maxdepth 1 -type d -name 'libogg-*' | head -n1)
  (mkdir -p b/ogg && cd b/ogg &&
    "../../$ogg_src/configure" -q --host=$host CC=$cc --prefix="$prefix" \
      --disable-shared CFLAGS="$ogg_cflags" && make -s -j"$jobs" && make -s install) >ogg.log 2>&1 ||
    { tail -n 40 ogg.log; exit 1; }
  export PKG_CONFIG_LIBDIR="$prefix/lib/pkgconfig"
  configure_target=(--host=$host CC=$cc)
else
  configure_target=(--with-pic CC=$cc)
fi
# make's CFLAGS replaces configure's choice, so both targets get exactly
# $vorbis_cflags.
(mkdir -p b/vorbis && cd b/vorbis &&
  "../../$vorbis_src/configure" -q "${configure_target[@]}" --prefix="$prefix" \
    --disable-shared --disable-docs --disable-examples CFLAGS="$vorbis_cflags" &&
  make -s -j"$jobs" CFLAGS="$vorbis_cflags" && make -s install CFLAGS="$vorbis_cflags") \
  >vorbis.log 2>&1 || { tail -n 40 vorbis.log; exit 1; }

# libvorbis's maths references go to the set; none is left to the C library.
for a in libvorbis.a libvorbisenc.a libvorbisfile.a; do
  $objcopy_tool --redefine-syms=maths.map "$prefix/lib/$a"
done
cp b/libmusl_maths.a "$prefix/lib/"
maths_names='qsort|(a?(cos|sin|tan)h?|atan2|exp(2|10|m1)?|log(2|10|1p|b)?|pow|sqrt|cbrt|hypot|ldexp|frexp|scalbl?n|modf|fmod|remainder|floor|ceil|trunc|l?l?round|l?l?rint|nearbyint|sincos|erfc?|lgamma|tgamma)[fl]?'
left=$($nm_tool -u "$prefix/lib/libvorbis.a" "$prefix/lib/libvorbisenc.a" |
  awk 'NF == 2 { print $2 }' | sort -u | grep -E "^${symbol_prefix}(${maths_names})\$" || true)
if [ -n "$left" ]; then
  echo "libvorbis still calls the C library's maths: $left" >&2
  exit 1
fi
if [ "$target" = linux ]; then
  # The same objects as shared libraries, for the tests that run the
  # reference encoder oggenc on this libvorbis (LD_LIBRARY_PATH).
  mkdir -p "$prefix/lib/oggenc"
  (cd "$prefix/lib" &&
    $cc -shared -o oggenc/libvorbis.so.0 -Wl,-soname,libvorbis.so.0 -Wl,--whole-archive \
      libvorbis.a -Wl,--no-whole-archive libmusl_maths.a -Wl,--exclude-libs,libmusl_maths.a -logg &&
    $cc -shared -o oggenc/libvorbisenc.so.2 -Wl,-soname,libvorbisenc.so.2 -Wl,--whole-archive \
      libvorbisenc.a -Wl,--no-whole-archive -Loggenc -l:libvorbis.so.0)
fi
# The set's licence travels with the library (and in the Windows zip).
mkdir -p "$prefix/share/doc/musl"
cp "$musl_src/COPYRIGHT" "$prefix/share/doc/musl/COPYRIGHT"

if [ "$target" = windows ]; then
  ebur128_src=$(find . -maxdepth 1 -type d -name 'libebur128-*' | head -n1)
  (cmake -S "$ebur128_src" -B b/ebur128 -DCMAKE_SYSTEM_NAME=Windows \
      -DCMAKE_C_COMPILER=$cc -DCMAKE_BUILD_TYPE=None -DCMAKE_C_FLAGS="$ebur128_cflags" \
      -DBUILD_SHARED_LIBS=OFF -DCMAKE_INSTALL_PREFIX="$prefix" -DCMAKE_INSTALL_LIBDIR=lib &&
    cmake --build b/ebur128 -j"$jobs" && cmake --install b/ebur128) >ebur128.log 2>&1 ||
    { tail -n 40 ebur128.log; exit 1; }
  # The licence travels in the Windows zip.
  mkdir -p "$prefix/share/doc/libebur128"
  cp "$ebur128_src/COPYING" "$prefix/share/doc/libebur128/COPYING"
fi

# What the encoder identity names: the maths set, and the sources and flags
# both targets share (the target's own flags make the targets agree, they
# do not change the bytes). No semicolons: CMake reads the lines as text.
musl_own_cflags=${musl_cflags% $vorbis_cflags}
printf 'musl %s (libm generic C, qsort)\nlibvorbis %s %s, musl %s %s\n' "$musl_version" \
  "$vorbis_version" "$common_cflags" "$musl_own_cflags" "$common_cflags" >"$prefix/encoder-build.txt"

cd "$root"
rm -rf "$work"
echo "$key" >"$stamp"
echo "encoder libraries for $target: built into $prefix"
