#!/usr/bin/env bash
# Builds everything and runs the example sound project: the W example by
# default, the B example with "b".
#
#   bash tools/run-example.sh [w|b]
set -euo pipefail
cd "$(dirname "$0")/.."
bash tools/setup.sh
exec bash example/run_example.sh "$@"
