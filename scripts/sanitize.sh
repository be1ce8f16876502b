#!/usr/bin/env bash
# The test suite once more, built with clang under AddressSanitizer and UndefinedBehaviorSanitizer
# with leak detection, into build-sanitize/ (or $INKFALL_SANITIZE_BUILD_DIR): a second compiler,
# and every memory error, leak or undefined behaviour a test reaches fails it. The slow level
# checkers are left to the normal run (scripts/test.sh), which plays the same levels.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="${INKFALL_SANITIZE_BUILD_DIR:-$root/build-sanitize}"
"$root/scripts/setup.sh"
jobs="$(nproc 2>/dev/null || echo 2)"
CC=clang CXX=clang++ cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=Release \
  -DINKFALL_BENCH=OFF -DINKFALL_SANITIZE=address,undefined \
  "-DCMAKE_CXX_FLAGS=-gline-tables-only" >/dev/null
# The programs the tests run (icon_render: the install test draws the icons); the level tools
# and benchmarks are the normal build's.
cmake --build "$build" -j "$jobs" --target inkfall engine_tests game_tests e2e_tests source_tests \
  scene_fuzzer template_fuzzer input_script_fuzzer remote_config_fuzzer consent_fuzzer store_fuzzer \
  icon_render
export ALSOFT_DRIVERS=null
export SDL_AUDIODRIVER=dummy
export ASAN_OPTIONS="detect_leaks=1:strict_string_checks=1:detect_stack_use_after_return=1"
export LSAN_OPTIONS="suppressions=$root/tests/sanitizers/lsan.supp:print_suppressions=0"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"
# Windows draw with SDL's own software renderer here: the virtual X server's GL driver keeps
# blocks to the end that the leak checker cannot even name (the driver is unloaded by then).
export SDL_RENDER_DRIVER=software SDL_FRAMEBUFFER_ACCELERATION=0
slow='ShippedLevelsOnWindow'
cd "$build"
run=(ctest --output-on-failure -j "$jobs" -LE nightly -E "$slow" --timeout 900)
if [ -z "${DISPLAY:-}" ]; then
  exec xvfb-run -a -s "-screen 0 1280x720x24" "${run[@]}"
fi
exec "${run[@]}"
