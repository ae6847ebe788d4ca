#!/usr/bin/env bash
# The unchanged rerun (the no-op build) against its floor, side by side in
# the same session:
#
#  1. an "ogg" row of OGG_FILES (2000) short files: an unchanged rerun of the
#     program against the floor: list the source folder and its ogg folder,
#     open each WAV file and read its first 4 KiB, stat each Ogg file (what
#     any rerun must do to learn that nothing changed);
#  2. a "wav" row of WAV_FILES (60000) short files: an unchanged rerun, the
#     same floor (list the folder, open each WAV and read 4 KiB), and a rerun
#     after one file changed (its volume is written again; nothing else).
#
#   bash bench/noop_benchmark.sh [ROUNDS]      (default 5)
#   environment: OGG_FILES (2000), WAV_FILES (60000), BUILD_DIR (build)
#
# Each figure is the median of ROUNDS rounds, the program and its floor
# alternating. Uses build/ (configured and built here when needed).
set -euo pipefail
cd "$(dirname "$0")/.."
rounds=${1:-5}
build=${BUILD_DIR:-build}
ogg_files=${OGG_FILES:-2000}
wav_files=${WAV_FILES:-60000}

if [ ! -x "$build/bin/sonbinder" ] || [ ! -x "$build/bin/make_example_sounds" ]; then
  cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
fi
cmake --build "$build" -j6 --target sonbinder make_example_sounds Tunepress Tallyforge Packwright \
  >/dev/null
program=$(cd "$build/bin" && pwd)/sonbinder

work=$(mktemp -d /tmp/sonbinder_noop_bench_XXXXXX)
trap 'rm -rf "$work"' EXIT

# The floor, compiled here: one process, as the program is one.
cat >"$work/floor.cc" <<'EOF'
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <cstring>
#include <string>
// floor FOLDER [OGG_FOLDER]: lists FOLDER, opens each *.wav and reads its
// first 4 KiB; lists OGG_FOLDER and stats each *.ogg.
static bool EndsWith(const char* name, const char* tail) {
  size_t n = std::strlen(name), t = std::strlen(tail);
  return n >= t && strcasecmp(name + n - t, tail) == 0;
}
int main(int argc, char** argv) {
  char buffer[4096];
  for (int a = 1; a < argc; ++a) {
    const std::string folder = std::string(argv[a]) + "/";
    DIR* dir = opendir(folder.c_str());
    if (dir == nullptr) return 1;
    while (struct dirent* e = readdir(dir)) {
      const std::string path = folder + e->d_name;
      if (a == 1 && EndsWith(e->d_name, ".wav")) {
        int fd = open(path.c_str(), O_RDONLY);
        if (fd < 0 || read(fd, buffer, sizeof(buffer)) < 0) return 1;
        close(fd);
      } else if (a == 2 && EndsWith(e->d_name, ".ogg")) {
        struct stat st;
        if (stat(path.c_str(), &st) != 0) return 1;
      }
    }
    closedir(dir);
  }
  return 0;
}
EOF
c++ -O2 -o "$work/floor" "$work/floor.cc"

# calc, median
source bench/stats.sh
# Runs a command in a folder and prints its wall-clock seconds; fails when
# the command fails.
measure() {
  local folder=$1 out
  shift
  out=$( { TIMEFORMAT='%R'; time (cd "$folder" && "$@" >/dev/null 2>&1); } 2>&1 ) || {
    echo "failed: $*" >&2
    exit 1
  }
  printf '%s' "$out"
}

echo "machine: $(nproc) processors; load average before: $(cut -d' ' -f1-3 /proc/loadavg)"

# 1. The "ogg" row.
"$build/bin/make_example_sounds" --music "$ogg_files" 0.2 "$work/ogg" >/dev/null
(cd "$work/ogg" && "$program" Dir.hed >/dev/null)
rerun=() floor=()
for ((r = 1; r <= rounds; r++)); do
  rerun+=("$(measure "$work/ogg" "$program" Dir.hed)")
  floor+=("$(measure "$work/ogg" "$work/floor" music music/ogg)")
done
rr=$(median "${rerun[@]}"); fl=$(median "${floor[@]}")
echo "unchanged rerun: $ogg_files files of 0.2 s in one \"ogg\" row, rounds: $rounds"
printf '%-60s %9.3f s\n' "sonbinder, unchanged rerun" "$rr"
printf '%-60s %9.3f s\n' "floor: list, open + read 4 KiB of each WAV, stat each Ogg" "$fl"
printf '%-60s %9.2f\n' "ratio (goal: at most 1.5)" "$(calc "$rr / $fl")"
rm -rf "$work/ogg"

# 2. The "wav" row.
"$build/bin/make_example_sounds" --music "$wav_files" 0.01 "$work/wav" >/dev/null
printf '"#SonBinder"\r\n"musicWA.QPK"\r\n"a", 1, "music\\", "wav", 0, 0\r\n' >"$work/wav/Dir.hed"
(cd "$work/wav" && "$program" Dir.hed >/dev/null)
volume_mib=$(du -m "$work/wav/musicWA.qpk" | cut -f1)
rerun=() floor=() changed=()
for ((r = 1; r <= rounds; r++)); do
  rerun+=("$(measure "$work/wav" "$program" Dir.hed)")
  floor+=("$(measure "$work/wav" "$work/floor" music)")
  touch "$work/wav/music/m0001.wav"
  changed+=("$(measure "$work/wav" "$program" Dir.hed)")
done
rr=$(median "${rerun[@]}"); fl=$(median "${floor[@]}"); ch=$(median "${changed[@]}")
echo "\"wav\" row: $wav_files files of 0.01 s, one volume of $volume_mib MiB, rounds: $rounds"
printf '%-60s %9.3f s\n' "sonbinder, unchanged rerun" "$rr"
printf '%-60s %9.3f s\n' "floor: list, open + read 4 KiB of each WAV" "$fl"
printf '%-60s %9.2f\n' "ratio" "$(calc "$rr / $fl")"
printf '%-60s %9.3f s\n' "sonbinder, rerun with one file changed (the volume written)" "$ch"
echo "load average after: $(cut -d' ' -f1-3 /proc/loadavg)"
