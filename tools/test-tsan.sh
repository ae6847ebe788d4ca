#!/usr/bin/env bash
# Builds the program, its components and the tests that run threads with
# ThreadSanitizer, and runs those tests: encoders on many threads at once,
# runs with --jobs 8 against --jobs 1, interrupted runs, the platform's
# threads, Packwright's worker, the encoding pool's own cases, an encoding
# thread that runs out of memory, and the encode cache (lookups from the
# encoding threads, stores in the background, two runs filling one cache).
# A data race fails the test that met it.
set -euo pipefail
cd "$(dirname "$0")/.."
jobs=${JOBS:-$(nproc)}
flags="-fsanitize=thread -fno-omit-frame-pointer"
cmake -S . -B build-tsan -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DCMAKE_CXX_FLAGS="$flags" -DCMAKE_EXE_LINKER_FLAGS=-fsanitize=thread \
  -DCMAKE_MODULE_LINKER_FLAGS=-fsanitize=thread -DCMAKE_SHARED_LINKER_FLAGS=-fsanitize=thread
cmake --build build-tsan -j"$jobs" --target e2e_test tunepress_test platform_test packwright_test \
  ogg_encoder_test category_job_test cache_test cache_run_test sonbinder-inspect
# A report makes the program (or test) exit with 66, which the tests see.
(cd build-tsan && TSAN_OPTIONS=halt_on_error=1:exitcode=66 ctest --output-on-failure -j"$jobs" \
  -R 'JobsEquivalence|ConcurrentEncoding|EncodingPool|InterruptedRun|ThreadsTest|QpkLinker|OutOfMemory|RunsOutOnAnEncodingThread|EncodeCache|CacheRun|FolderStoreTest.Concurrent|HttpStoreTest')
