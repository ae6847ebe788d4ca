#!/usr/bin/env bash
# Builds the release build with benchmarks and runs the Tunepress benchmark:
# Tunepress through the encoder client against oggenc on the same generated
# files, side by side.
#   bash bench/tunepress_benchmark.sh [tunepress_bench options]
set -euo pipefail
cd "$(dirname "$0")/.."
cmake -S . -B build-bench -DCMAKE_BUILD_TYPE=Release -DSONBINDER_BENCHMARKS=ON \
  -DSONBINDER_TESTS=OFF >/dev/null
cmake --build build-bench -j"$(nproc)" --target tunepress_bench >/dev/null
exec build-bench/bin/tunepress_bench "$@"
