#!/usr/bin/env bash
# Sets up, builds and runs every test: the default build with GCC (its tests a
# second time on the plain reference kernels), the sanitizer build with clang
# and the fuzz targets (seeds, then a short run each).
set -euo pipefail
cd "$(dirname "$0")"
scripts/deps.sh
cmake --workflow --preset default
cmake --workflow --preset asan
cmake --workflow --preset fuzz
