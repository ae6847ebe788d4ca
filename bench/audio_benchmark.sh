#!/usr/bin/env bash
# --audio against the runs it sits beside, side by side in the same session:
#
#  1. `--check --audio` of a project of FILES (40) stereo music-like files
#     of 12 to 24 s, nothing remembered (every file measured), against the
#     first run of the same project (which encodes every file) at the same
#     --jobs: goal at most 0.35;
#  2. an unchanged rerun with --audio (after a run with --audio, which
#     remembered the measurements) against one without: goal at most 1.5.
# Beside them: a first run with --audio against one without (measuring on
# the encoding threads), and `--check --audio` once a run has remembered.
#
#   bash bench/audio_benchmark.sh [ROUNDS]      (default 3)
#   environment: FILES (40), JOBS (the processors), BUILD_DIR (build)
#
# Each figure is the median of ROUNDS rounds. Uses build/.
set -euo pipefail
cd "$(dirname "$0")/.."
source bench/stats.sh
rounds=${1:-3}
build=${BUILD_DIR:-build}
files=${FILES:-40}
jobs=${JOBS:-$(nproc)}

cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$build" -j6 --target sonbinder Tunepress Tallyforge Packwright >/dev/null
program=$(cd "$build/bin" && pwd)/sonbinder

work=$(mktemp -d /tmp/sonbinder_audio_bench_XXXXXX)
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/src/music"
# Music-like: a few partials with a slow tremolo and a little noise, 12 to
# 24 s, stereo 16-bit 44.1 kHz.
python3 - "$work/src/music" "$files" <<'PY'
import math, random, struct, sys, array
folder, count = sys.argv[1], int(sys.argv[2])
for n in range(count):
    rng = random.Random(n)
    seconds = 12 + 12 * n / max(1, count - 1)
    frames = int(44100 * seconds)
    base = 110 * 2 ** (rng.randrange(24) / 12)
    partials = [(base * k, 0.3 / k) for k in range(1, 6)]
    data = array.array('h')
    for i in range(frames):
        t = i / 44100
        v = sum(a * math.sin(2 * math.pi * f * t) for f, a in partials)
        v *= 0.6 + 0.4 * math.sin(2 * math.pi * 0.25 * t)
        l = v + 0.01 * (rng.random() - 0.5)
        r = v * 0.9 + 0.01 * (rng.random() - 0.5)
        data.append(int(max(-1, min(1, l)) * 32767 * 0.5))
        data.append(int(max(-1, min(1, r)) * 32767 * 0.5))
    raw = data.tobytes()
    fmt = struct.pack('<HHIIHH', 1, 2, 44100, 44100 * 4, 4, 16)
    body = b'WAVE' + b'fmt ' + struct.pack('<I', 16) + fmt + b'data' + struct.pack('<I', len(raw)) + raw
    with open('%s/m%03d.wav' % (folder, n + 1), 'wb') as f:
        f.write(b'RIFF' + struct.pack('<I', len(body)) + body)
PY
printf '"#SonBinder"\r\n"musicWA.QPK"\r\n"a", 1, "music\\", "ogg", 40, 0\r\n' >"$work/src/Dir.hed"

seconds() {  # runs the command, prints its wall time
  local start end
  start=$(date +%s.%N)
  "$@" >/dev/null 2>&1 || true
  end=$(date +%s.%N)
  calc "$end - $start"
}

first=() check=() plain=() audio=() first_audio=() check_remembered=()
for ((r = 0; r < rounds; r++)); do
  rm -rf "$work/p" && cp -a "$work/src" "$work/p"
  first+=("$(seconds "$program" --jobs "$jobs" "$work/p/Dir.hed")")
  check+=("$(seconds "$program" --jobs "$jobs" --check --audio "$work/p/Dir.hed")")
  plain+=("$(seconds "$program" --jobs "$jobs" "$work/p/Dir.hed")")
  # The first run with --audio measures every (current) file and remembers.
  "$program" --jobs "$jobs" --audio "$work/p/Dir.hed" >/dev/null 2>&1 || true
  audio+=("$(seconds "$program" --jobs "$jobs" --audio "$work/p/Dir.hed")")
  check_remembered+=("$(seconds "$program" --jobs "$jobs" --check --audio "$work/p/Dir.hed")")
  rm -rf "$work/p" && cp -a "$work/src" "$work/p"
  first_audio+=("$(seconds "$program" --jobs "$jobs" --audio "$work/p/Dir.hed")")
done
f=$(median "${first[@]}") c=$(median "${check[@]}") p=$(median "${plain[@]}") a=$(median "${audio[@]}")
fa=$(median "${first_audio[@]}") cr=$(median "${check_remembered[@]}")
echo "files: $files stereo, 12 to 24 s; --jobs $jobs; medians of $rounds"
echo "first run ${f} s; --check --audio ${c} s: ratio $(calc "$c / $f") (goal 0.35)"
echo "unchanged rerun ${p} s; with --audio ${a} s: ratio $(calc "$a / $p") (goal 1.5)"
echo "first run with --audio ${fa} s: ratio $(calc "$fa / $f") to the first run without"
echo "--check --audio after a run with --audio ${cr} s: ratio $(calc "$cr / $f") to the first run"
