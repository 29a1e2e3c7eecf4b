#!/usr/bin/env bash
# Builds everything with AddressSanitizer and UndefinedBehaviorSanitizer and
# runs every test, after a short fuzzing pass. Any sanitizer report fails
# the run.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
"$root/scripts/install-deps.sh"
build="${ORVANE_TEST_BUILD:-$root/build/test}"
jobs="${ORVANE_JOBS:-$(nproc)}"
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Debug \
  -DORVANE_SANITIZE=ON -DORVANE_WERROR=ON -DORVANE_BENCH=ON
cmake --build "$build" -j "$jobs"
export ASAN_OPTIONS="${ASAN_OPTIONS:-abort_on_error=1:detect_leaks=1:strict_string_checks=1}"
export UBSAN_OPTIONS="${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}"
export SDL_VIDEODRIVER="${SDL_VIDEODRIVER:-offscreen}"
export SDL_AUDIODRIVER="${SDL_AUDIODRIVER:-dummy}"
# Tests read framebuffers back; no window should appear on a developer's display.
export ORVANE_PRESENTER="${ORVANE_PRESENTER:-headless}"
# A short, repeatable fuzzing pass over every reader (FUZZ_RUNS inputs each
# from a fixed seed; FUZZ_RUNS=0 skips it).
if [[ "${FUZZ_RUNS:-20000}" != 0 ]]; then
  FUZZ_RUNS="${FUZZ_RUNS:-20000}" "$root/scripts/fuzz.sh"
fi
ctest --test-dir "$build" --output-on-failure -j "$jobs" "$@"
