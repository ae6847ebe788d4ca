# Sourced by tools/setup.sh and tools/build-windows.sh: Debian's source
# package lines, which tools/build-deps.sh needs for apt-get source.
# Expects as_root (empty, or sudo) to be set.

# True when some list already names a source ("deb-src") line.
has_sources() { grep -rqs '^Types:.*deb-src\|^deb-src ' /etc/apt/sources.list /etc/apt/sources.list.d/; }

# Adds source lines that mirror the binary ones, from whichever list holds
# them (the deb822 file of Debian 12's images, or the one-line list).
add_sources() {
  if [ -f /etc/apt/sources.list.d/debian.sources ]; then
    sed 's/^Types: deb$/Types: deb-src/' /etc/apt/sources.list.d/debian.sources |
      "${as_root[@]}" tee /etc/apt/sources.list.d/debian-src.sources >/dev/null
  else
    sed -n 's/^deb \(.*\)$/deb-src \1/p' /etc/apt/sources.list |
      "${as_root[@]}" tee /etc/apt/sources.list.d/debian-src.list >/dev/null
  fi
}
