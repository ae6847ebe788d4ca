#!/usr/bin/env bash
# The installed layout and the Debian package, from a finished build folder:
#   1. `cmake --install` into a scratch prefix: bin/sonbinder is a link into
#      lib/sonbinder/ beside the components, with the man page and the bash
#      completion; the W example runs through the link, and the installed
#      inspector verifies what it wrote against its script.
#   2. `cpack -G DEB`: the package declares its library dependencies; it is
#      unpacked with `dpkg -x` into a scratch root and runs the B example.
# Each run from an installed copy must print the same log and write the same
# WAV volume as the build's own program on an identical copy of the project.
#
#   bash tests/install/package_test.sh BUILD_DIR
set -euo pipefail
# shellcheck source=../example_copy.sh
source "$(dirname "$0")/../example_copy.sh"
build=$(cd "$1" && pwd)
scratch=$(mktemp -d /tmp/sonbinder_install_XXXXXX)
trap 'rm -rf "$scratch"' EXIT

fail() {
  echo "FAILED: $*" >&2
  exit 1
}

# run_example PROGRAM KIND NAME: copies build/example/KIND to
# $scratch/NAME (keeping times) and runs PROGRAM on it; the log goes to
# $scratch/NAME.log.
run_example() {
  copy_example_sources "$build/example/$2" "$scratch/$3"
  local status=0
  "$1" "$scratch/$3/Dir.hed" >"$scratch/$3.log" 2>"$scratch/$3.err" </dev/null || status=$?
  [ "$status" -eq 0 ] || fail "$1 on the $2 example: exit code $status: $(cat "$scratch/$3.err")"
}

# same_as_build KIND NAME VOLUME: the installed run NAME gave the log and
# the WAV volume that the build's program gives.
same_as_build() {
  run_example "$build/bin/sonbinder" "$1" "reference-$2"
  cmp -s "$scratch/$2.log" "$scratch/reference-$2.log" || fail "$2: the log differs from the build's"
  cmp -s "$scratch/$2/$3" "$scratch/reference-$2/$3" || fail "$2: $3 differs from the build's"
}

[ -f "$build/example/w/Dir.hed" ] || fail "the example project is not built in $build"

echo "== cmake --install"
prefix=$scratch/prefix
cmake --install "$build" --prefix "$prefix" >/dev/null
[ -L "$prefix/bin/sonbinder" ] || fail "bin/sonbinder is not a link"
[ "$(readlink "$prefix/bin/sonbinder")" = "../lib/sonbinder/sonbinder" ] ||
  fail "bin/sonbinder points to $(readlink "$prefix/bin/sonbinder")"
for f in lib/sonbinder/sonbinder lib/sonbinder/Tunepress.so lib/sonbinder/Tallyforge.so \
  lib/sonbinder/Packwright.so share/man/man1/sonbinder.1 \
  share/bash-completion/completions/sonbinder share/doc/sonbinder/rules.md \
  share/doc/sonbinder/musl-COPYRIGHT; do
  [ -f "$prefix/$f" ] || fail "$f is not installed"
done
[ -z "$(find "$prefix/bin" -name '*.so')" ] || fail "components in bin/"
warnings=$(groff -man -ww -z "$prefix/share/man/man1/sonbinder.1" 2>&1)
[ -z "$warnings" ] || fail "the man page: $warnings"
"$prefix/bin/sonbinder" --version | grep -q '^sonbinder ' || fail "--version through the link"
run_example "$prefix/bin/sonbinder" w installed
"$prefix/bin/sonbinder-inspect" verify --script "$scratch/installed/Dir.hed" \
  "$scratch/installed/soundWA.qpk" >/dev/null || fail "the installed inspector on the installed run"
same_as_build w installed soundWB.qpk
[ -f "$scratch/installed/soundWA.qpk" ] && [ -f "$scratch/installed/soundWA.wai" ] ||
  fail "the installed run wrote no soundWA.qpk or soundWA.wai"

echo "== bash completion"
completion=$(
  # shellcheck disable=SC1091
  source "$prefix/share/bash-completion/completions/sonbinder"
  cd "$build/example/w"
  complete_words() {
    COMP_WORDS=("$@")
    COMP_CWORD=$(($# - 1))
    COMPREPLY=()
    _sonbinder
    echo "${COMPREPLY[*]:-none}"
  }
  complete_words sonbinder --ch
  complete_words sonbinder --check D
  complete_words sonbinder Dir.hed -
)
[ "$completion" = $'--check\nDir.hed\nnone' ] || fail "completion gave: $completion"

echo "== cpack -G DEB, dpkg -x"
(cd "$scratch" && cpack -G DEB --config "$build/CPackConfig.cmake" -B "$scratch/package" \
  >"$scratch/cpack.log" 2>&1) || fail "cpack: $(cat "$scratch/cpack.log")"
deb=$(find "$scratch/package" -maxdepth 1 -name 'sonbinder_*.deb' | head -n 1)
[ -n "$deb" ] || fail "no package was built"
depends=$(dpkg-deb -f "$deb" Depends)
for library in libogg0 libstdc++6 libc6 libcurl4; do
  grep -q "$library" <<<"$depends" || fail "Depends lacks $library: $depends"
done
# libvorbis is built from source into Tunepress (tools/build-deps.sh).
for library in libvorbis0a libvorbisenc2; do
  if grep -q "$library" <<<"$depends"; then fail "Depends names $library: $depends"; fi
done
dpkg -x "$deb" "$scratch/root"
[ -L "$scratch/root/usr/bin/sonbinder" ] || fail "the package's usr/bin/sonbinder is not a link"
[ -f "$scratch/root/usr/share/man/man1/sonbinder.1.gz" ] ||
  [ -f "$scratch/root/usr/share/man/man1/sonbinder.1" ] || fail "the package holds no man page"
run_example "$scratch/root/usr/bin/sonbinder" b packaged
same_as_build b packaged musicBA.qpk
[ -f "$scratch/packaged/musicBB.qpk" ] && [ -f "$scratch/packaged/musicBA.bgi" ] ||
  fail "the packaged run wrote no musicBB.qpk or musicBA.bgi"
echo "$(basename "$deb"): Depends: $depends"
echo "installed layout and package: passed"
