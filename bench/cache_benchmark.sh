#!/usr/bin/env bash
# The shared encode cache, timed side by side in one session, for a folder
# and for an HTTP server (nginx with WebDAV PUT on 127.0.0.1):
#
#  1. the first run of a fresh copy of a project of FILES files of
#     SECONDS_PER_FILE s, which encodes everything and fills the cache,
#     against the run of another fresh copy of the same sources with the
#     cache filled (every file a hit): ratio at most 0.10;
#  2. that run against its floor: the entries fetched with `curl` in
#     parallel (or copied from the folder with `cp`) and synced to the disk
#     as the program syncs every Ogg file it writes, plus the link (a run
#     of the project with every Ogg file current and its volumes and table
#     taken away): ratio at most 1.5.
#
#   bash bench/cache_benchmark.sh [ROUNDS]      (default 3)
#   environment: FILES (60), SECONDS_PER_FILE (30)
#
# Uses build/ (configured and built here when needed). Each figure is the
# median of ROUNDS rounds.
set -euo pipefail
cd "$(dirname "$0")/.."
rounds=${1:-3}
build=${BUILD_DIR:-build}
files=${FILES:-60}
seconds=${SECONDS_PER_FILE:-30}
cores=$(nproc)

for tool in nginx curl python3; do
  command -v "$tool" >/dev/null || { echo "$tool is needed (tools/setup.sh)" >&2; exit 2; }
done
if [ ! -x "$build/bin/sonbinder" ] || [ ! -x "$build/bin/make_example_sounds" ]; then
  cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
fi
cmake --build "$build" -j"$cores" --target sonbinder make_example_sounds Tunepress Tallyforge Packwright >/dev/null
program=$(cd "$build/bin" && pwd)/sonbinder

work=$(mktemp -d /tmp/sonbinder_cache_bench_XXXXXX)
nginx_conf=$work/nginx/nginx.conf
stop_nginx() { [ -f "$work/nginx/nginx.pid" ] && nginx -c "$nginx_conf" -p "$work/nginx" -e "$work/nginx/error.log" -s stop 2>/dev/null || true; }
trap 'stop_nginx; rm -rf "$work"' EXIT

# calc, median
source bench/stats.sh
# Runs a command and prints its wall time in seconds.
measure() {
  local out
  out=$( { TIMEFORMAT='%R'; time "$@" >/dev/null 2>&1; } 2>&1 )
  printf '%s\n' "$out"
}
# A fresh copy of the sources (no outputs) in $work/$1.
fresh_copy() { rm -rf "${work:?}/$1"; cp -a "$work/src" "$work/$1"; }

echo "machine: $cores processors; load average before: $(cut -d' ' -f1-3 /proc/loadavg)"
"$build/bin/make_example_sounds" --music "$files" "$seconds" "$work/src" >/dev/null
export SOURCE_DATE_EPOCH=1700000000

# nginx serving $work/nginx/root, GET and PUT, one process.
port=$(python3 -c 'import socket; s=socket.socket(); s.bind(("127.0.0.1",0)); print(s.getsockname()[1])')
mkdir -p "$work/nginx/root"
cat >"$nginx_conf" <<CONF
daemon on;
master_process off;
pid $work/nginx/nginx.pid;
error_log $work/nginx/error.log;
events { worker_connections 1024; }
http {
  access_log off;
  client_body_temp_path $work/nginx/body;
  server {
    listen 127.0.0.1:$port;
    root $work/nginx/root;
    client_max_body_size 64m;
    location / {
      dav_methods PUT;
      create_full_put_path on;
    }
  }
}
CONF
nginx -c "$nginx_conf" -p "$work/nginx" -e "$work/nginx/error.log"
url=http://127.0.0.1:$port/

first_folder=() hit_folder=() floor_folder=() first_http=() hit_http=() floor_http=()
for ((r = 1; r <= rounds; r++)); do
  rm -rf "$work/cache" "$work/nginx/root/sonbinder-v1"
  mkdir "$work/cache"
  fresh_copy a; first_folder+=("$(cd "$work/a" && measure "$program" --cache "$work/cache" Dir.hed)")
  fresh_copy b; first_http+=("$(cd "$work/b" && measure "$program" --cache "$url" Dir.hed)")
  fresh_copy c; hit_folder+=("$(cd "$work/c" && measure "$program" --cache "$work/cache" Dir.hed)")
  fresh_copy d; hit_http+=("$(cd "$work/d" && measure "$program" --cache "$url" Dir.hed)")
  # The link alone: a run of the first copy, whose Ogg files are all
  # current, with its volumes and table taken away so that it writes them
  # as a fresh copy's run does.
  rm -f "$work/a"/*.qpk "$work/a"/*.wai "$work/a"/*.bgi
  link=$(cd "$work/a" && measure "$program" Dir.hed)
  (cd "$work/cache" && find sonbinder-v1 -type f) >"$work/entries"
  rm -rf "$work/fetched"; mkdir "$work/fetched"
  # Each fetched file is synced, as the program syncs every Ogg file it
  # writes before it is put in place, as many at once as the program has
  # threads.
  copy=$(measure sh -c "cd '$work/cache' && xargs -a '$work/entries' cp -t '$work/fetched' && ls -d '$work/fetched'/* | xargs -P $cores -n 4 sync")
  rm -rf "$work/fetched"; mkdir "$work/fetched"
  fetch=$(measure sh -c "cd '$work/fetched' && sed 's|^|$url|' '$work/entries' | xargs -P $cores -n 8 curl -s -f --remote-name-all && ls -d '$work/fetched'/* | xargs -P $cores -n 4 sync")
  [ "$(ls "$work/fetched" | wc -l)" -eq "$files" ] || { echo "curl fetched too few entries" >&2; exit 1; }
  floor_folder+=("$(calc "$copy + $link")")
  floor_http+=("$(calc "$fetch + $link")")
done
ff=$(median "${first_folder[@]}"); hf=$(median "${hit_folder[@]}"); lf=$(median "${floor_folder[@]}")
fh=$(median "${first_http[@]}"); hh=$(median "${hit_http[@]}"); lh=$(median "${floor_http[@]}")
echo "a fresh copy of $files files of $seconds s (16-bit stereo 44100 Hz), rounds: $rounds"
printf '%-56s %9s %9s\n' "" "folder" "http"
printf '%-56s %8.3fs %8.3fs\n' "first run (encodes, fills the cache)" "$ff" "$fh"
printf '%-56s %8.3fs %8.3fs\n' "fresh copy, cache filled (every file a hit)" "$hf" "$hh"
printf '%-56s %8.3fs %8.3fs\n' "floor: cp / parallel curl of the entries + the link" "$lf" "$lh"
printf '%-56s %9.3f %9.3f\n' "filled / first run (at most 0.10)" "$(calc "$hf / $ff")" "$(calc "$hh / $fh")"
printf '%-56s %9.2f %9.2f\n' "filled / floor (at most 1.5)" "$(calc "$hf / $lf")" "$(calc "$hh / $lh")"
echo "load average after: $(cut -d' ' -f1-3 /proc/loadavg)"
