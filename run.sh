#!/usr/bin/env bash
# Sets up, builds and runs the main job: prints the bundled sample page on
# model kd and says where the print job and the printed picture are.
# QV_JOBS=n limits the build to n parallel jobs.
set -euo pipefail
cd "$(dirname "$0")"
scripts/deps.sh
cmake --preset default
cmake --build --preset default --target qvprint ${QV_JOBS:+-j "$QV_JOBS"}
mkdir -p out
build/default/bin/qvprint --model kd build/default/samples/sample_chart.png \
  -o out/sample.prn --preview out/sample.png
echo
echo "print job:      $PWD/out/sample.prn"
echo "printed page:   $PWD/out/sample.png"
