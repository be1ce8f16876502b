#!/usr/bin/env bash
# Configures and builds into build/ (or $INKFALL_BUILD_DIR), Release unless
# INKFALL_BUILD_TYPE says otherwise (RelWithDebInfo for debugging).
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="${INKFALL_BUILD_DIR:-$root/build}"
jobs="$(nproc 2>/dev/null || echo 2)"
cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE="${INKFALL_BUILD_TYPE:-Release}" "$@" >/dev/null
cmake --build "$build" -j "$jobs"
