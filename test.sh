#!/usr/bin/env bash
# Sets up, builds and runs every test: the default build (its tests a second
# time on the plain reference kernels), the sanitizer build, the clang build
# and the fuzz targets (seeds, then a short run each).
set -euo pipefail
cd "$(dirname "$0")"
scripts/deps.sh
cmake --workflow --preset default
cmake --workflow --preset asan
cmake --workflow --preset clang
cmake --workflow --preset fuzz
