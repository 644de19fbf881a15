#!/usr/bin/env bash
# Sets up, builds and runs every test: the default build with GCC (the
# end-to-end programs whole, the quick programs case by case, and the imaging
# core's and formatter's quick programs a second time on the plain reference
# kernels) and the sanitizer build with clang (the quick programs whole; it
# also builds the fuzz targets and runs each over its seeds and then
# briefly); then the tests of threads that share state, under ThreadSanitizer.
set -euo pipefail
cd "$(dirname "$0")"
scripts/deps.sh
# Each runs even when one before it failed, so one run shows every failure.
status=0
cmake --workflow --preset default || status=1
cmake --workflow --preset asan || status=1
cmake --workflow --preset tsan || status=1
exit "$status"
