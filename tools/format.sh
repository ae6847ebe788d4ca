#!/usr/bin/env bash
# Formats every C++ source of the project in place with the repository's
# .clang-format.
set -euo pipefail
cd "$(dirname "$0")/.."
git ls-files '*.cc' '*.h' '*.h.in' | grep -v '\.in$' | xargs clang-format -i
