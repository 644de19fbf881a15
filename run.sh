#!/usr/bin/env bash
# Sets up, builds and runs the main job: prints the bundled sample page on
# model rh through the spooler host into the simulated printer; qvprint says
# where the printer's copy of the command stream and the printed picture are.
# The build is what that road needs, the first print's cartridge setup among
# it (the rundll32 stand-in, the UI library's dialogs, the maintenance
# command files it sends). QV_JOBS=n limits the build to n parallel jobs.
set -euo pipefail
cd "$(dirname "$0")"
scripts/deps.sh
cmake --preset default
cmake --build --preset default --target qvprint maintenance_files ${QV_JOBS:+-j "$QV_JOBS"}
build/default/bin/qvprint --model rh build/default/samples/sample_chart.png
