#!/usr/bin/env bash
# Installs what building, running and testing sonBinder needs on Debian 12.
# Runs apt-get as root, or through sudo for another user; does nothing when
# everything is there already.
set -euo pipefail

packages=(
  cmake g++ make pkg-config
  libgtest-dev libgmock-dev libbenchmark-dev
  libvorbis-dev libogg-dev vorbis-tools
  libebur128-dev  # --audio: loudness and true peak
  libssl-dev libcurl4-openssl-dev curl nginx-light  # the encode cache: hashes, HTTP, its test server
  clang libclang-rt-14-dev clang-format
  python3
  chromium  # the report page's browser test (headless, offline)
  dpkg-dev file groff-base  # the Debian package and its test
)

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done
if [ ${#missing[@]} -eq 0 ]; then
  exit 0
fi

as_root=()
if [ "$(id -u)" -ne 0 ]; then
  as_root=(sudo)
fi
echo "Installing: ${missing[*]}"
"${as_root[@]}" apt-get update -q
DEBIAN_FRONTEND=noninteractive "${as_root[@]}" apt-get install -y -q "${missing[@]}"
