#!/usr/bin/env bash
# Sets up, builds and runs every test: the default build with GCC (its tests a
# second time on the plain reference kernels) and the sanitizer build with
# clang, which also builds the fuzz targets and runs each over its seeds and
# then briefly; then the tests of threads that share state, under
# ThreadSanitizer.
set -euo pipefail
cd "$(dirname "$0")"
scripts/deps.sh
# Each runs even when one before it failed, so one run shows every failure.
status=0
cmake --workflow --preset default || status=1
cmake --workflow --preset asan || status=1
cmake --workflow --preset tsan || status=1
exit "$status"
