#!/usr/bin/env bash
# Sets up, builds and runs every test. Tests are headless; the ones that want a real window
# get a virtual X server.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="${INKFALL_BUILD_DIR:-$root/build}"
"$root/scripts/setup.sh"
"$root/scripts/build.sh" -DINKFALL_BENCH=OFF
export ALSOFT_DRIVERS=null
export SDL_AUDIODRIVER=dummy
jobs="$(nproc 2>/dev/null || echo 2)"
cd "$build"
if [ -z "${DISPLAY:-}" ]; then
  exec xvfb-run -a -s "-screen 0 1280x720x24" ctest --output-on-failure -j "$jobs" -LE nightly
fi
exec ctest --output-on-failure -j "$jobs" -LE nightly
