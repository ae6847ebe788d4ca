#!/usr/bin/env bash
# Save-to-volume latency of the watch mode against a one-shot rerun after
# the same save, side by side in the same session:
#
#  - watch: `sonbinder --watch Dir.hed` left running on a project of FILES
#    (200) WAV files in one "ogg" row; a round saves one file as editors do
#    (a temporary renamed over it) and times until the run it starts has
#    put the volume in place (the program's "waiting" line that follows);
#  - one-shot: the same save, then `sonbinder Dir.hed` started by hand, timed
#    from the save to its end.
#
#   bash bench/watch_benchmark.sh [ROUNDS]      (default 7)
#   environment: FILES (200), BUILD_DIR (build)
#
# Rounds alternate; each figure is the median. The watch's time includes
# its quiet wait (200 ms); the difference is what the watch costs beyond the
# rerun, the ratio the two side by side.
set -euo pipefail
cd "$(dirname "$0")/.."
rounds=${1:-7}
build=${BUILD_DIR:-build}
files=${FILES:-200}

if [ ! -x "$build/bin/sonbinder" ]; then
  cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
fi
cmake --build "$build" -j6 --target sonbinder Tunepress Tallyforge Packwright >/dev/null
program=$(cd "$build/bin" && pwd)/sonbinder

work=$(mktemp -d /tmp/sonbinder_watch_bench_XXXXXX)
trap 'rm -rf "$work"' EXIT

python3 - "$program" "$work" "$files" "$rounds" <<'EOF'
import math, os, signal, statistics, struct, subprocess, sys, time

program, work, files, rounds = sys.argv[1], sys.argv[2], int(sys.argv[3]), int(sys.argv[4])

def wave(seed):
    rate, frames = 22050, 22050 // 2
    data = b"".join(struct.pack("<h", int(8000 * math.sin(2 * math.pi * (200 + seed) * i / rate)))
                    for i in range(frames))
    fmt = struct.pack("<HHIIHH", 1, 1, rate, rate * 2, 2, 16)
    body = b"WAVE" + b"fmt " + struct.pack("<I", len(fmt)) + fmt + b"data" + struct.pack("<I", len(data)) + data
    return b"RIFF" + struct.pack("<I", len(body)) + body

def project(name):
    folder = os.path.join(work, name)
    os.makedirs(os.path.join(folder, "se"))
    for i in range(files):
        with open(os.path.join(folder, "se", "se%03d.wav" % (i + 1)), "wb") as f:
            f.write(wave(i))
    with open(os.path.join(folder, "Dir.hed"), "wb") as f:
        f.write(b'"#SonBinder"\r\n"seWA.QPK"\r\n"a", 1, "se\\", "ogg", 40, 0\r\n')
    subprocess.run([program, "Dir.hed"], cwd=folder, check=True, stdout=subprocess.DEVNULL,
                   stderr=subprocess.DEVNULL)
    return folder

def save(folder, seed):
    # An editor's save: a temporary written whole, then renamed over the file.
    target = os.path.join(folder, "se", "se%03d.wav" % (seed % files + 1))
    with open(target + ".part", "wb") as f:
        f.write(wave(1000 + seed))
    os.replace(target + ".part", target)

watched, oneshot = project("watched"), project("oneshot")
err_path = os.path.join(work, "watch.err")
err = open(err_path, "wb")
watcher = subprocess.Popen([program, "--watch", "Dir.hed"], cwd=watched, stdout=subprocess.DEVNULL,
                           stderr=err)
marker = "変更を待っています".encode()

def waits():
    with open(err_path, "rb") as f:
        return f.read().count(marker)

def wait_for(count, limit=60):
    end = time.monotonic() + limit
    while waits() < count:
        if time.monotonic() > end:
            sys.exit("the watch did not run")
        time.sleep(0.002)

try:
    wait_for(1)
    time.sleep(0.5)
    watch_times, oneshot_times = [], []
    for r in range(rounds):
        before = waits()
        start = time.monotonic()
        save(watched, r)
        wait_for(before + 1)
        watch_times.append(time.monotonic() - start)
        start = time.monotonic()
        save(oneshot, r)
        subprocess.run([program, "Dir.hed"], cwd=oneshot, check=True, stdout=subprocess.DEVNULL,
                       stderr=subprocess.DEVNULL)
        oneshot_times.append(time.monotonic() - start)
        time.sleep(0.3)
finally:
    watcher.send_signal(signal.SIGINT)
    watcher.wait(timeout=30)

w, o = statistics.median(watch_times), statistics.median(oneshot_times)
print("files %d, rounds %d" % (files, rounds))
print("watch: save to volume      %.3f s (median; %s)" % (w, " ".join("%.3f" % t for t in watch_times)))
print("one-shot: save, rerun      %.3f s (median; %s)" % (o, " ".join("%.3f" % t for t in oneshot_times)))
print("ratio watch / one-shot     %.2f" % (w / o))
print("difference                 %+.3f s (goal: at most +0.5 s)" % (w - o))
EOF
