#!/usr/bin/env bash
# Builds everything with AddressSanitizer and UndefinedBehaviorSanitizer and
# runs every test, after a short fuzzing pass; then every test once more on
# an optimised build (Release, warnings as errors), where the paths into
# outside libraries also run under valgrind (the label "valgrind": the
# sanitizers do not see an uninstrumented library write past our buffers);
# then every test program whole, as a person runs it, on a display of its
# own. Any sanitizer or valgrind report fails the run, and so does a file the
# run leaves in the temporary folder.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
"$root/scripts/install-deps.sh"
build="${ORVANE_TEST_BUILD:-$root/build/test}"
release="${ORVANE_RELEASE_BUILD:-$root/build/test-release}"
jobs="${ORVANE_JOBS:-$(nproc)}"

# Everything the run starts keeps its temporary files in a folder of the
# run's own, which must be empty at the end.
scratch="$(mktemp -d "${TMPDIR:-/tmp}/orvane-run-XXXXXX")"
display_pid=""
cleanup() {
  if [[ -n "$display_pid" ]]; then
    kill "$display_pid" 2>/dev/null || true
    wait "$display_pid" 2>/dev/null || true
  fi
  rm -rf "$scratch"
}
trap cleanup EXIT
export TMPDIR="$scratch"
# Each stage says when it starts, so that a slow one shows in the log.
stage() { echo "== $1 (${SECONDS} s into the run)"; }

stage "sanitizer build"
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Debug \
  -DORVANE_SANITIZE=ON -DORVANE_WERROR=ON -DORVANE_BENCH=ON
cmake --build "$build" -j "$jobs"
stage "optimised build"
# Optimisation brings warnings of its own.
cmake -S "$root" -B "$release" -G Ninja -DCMAKE_BUILD_TYPE=Release \
  -DORVANE_WERROR=ON -DORVANE_BENCH=ON >/dev/null
cmake --build "$release" -j "$jobs"

export ASAN_OPTIONS="${ASAN_OPTIONS:-abort_on_error=1:detect_leaks=1:strict_string_checks=1}"
export UBSAN_OPTIONS="${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}"
export SDL_VIDEODRIVER="${SDL_VIDEODRIVER:-offscreen}"
export SDL_AUDIODRIVER="${SDL_AUDIODRIVER:-dummy}"
# Tests read framebuffers back; no window should appear on a developer's display.
export ORVANE_PRESENTER="${ORVANE_PRESENTER:-headless}"
# Every tool the tests compare with is in the package list: a missing one
# fails its test instead of skipping it.
export ORVANE_REQUIRE_TOOLS="${ORVANE_REQUIRE_TOOLS:-1}"

# A short, repeatable fuzzing pass over every reader (FUZZ_RUNS inputs each
# from a fixed seed; FUZZ_RUNS=0 skips it).
stage "fuzzing pass"
if [[ "${FUZZ_RUNS:-20000}" != 0 ]]; then
  FUZZ_RUNS="${FUZZ_RUNS:-20000}" "$root/scripts/fuzz.sh"
fi
stage "tests, sanitizer build"
ctest --test-dir "$build" --output-on-failure -j "$jobs" "$@"
# Optimisation moves memory and time about: a fault the sanitizer build
# hides (a heap overrun inside an outside library, a race) shows here.
if ! ctest --test-dir "$release" -N -L valgrind | grep -q "Total Tests: [1-9]"; then
  echo "the optimised build has no valgrind tests (is valgrind installed?)"
  exit 1
fi
stage "tests, optimised build"
ctest --test-dir "$release" --output-on-failure -j "$jobs" "$@"

# Each test program whole, with a display set and the settings a person has
# (none of the variables above that choose the display), so that neither the
# order of the tests nor a display changes a result.
stage "whole test programs"
fd_file="$scratch/display"
Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp 3>"$fd_file" 2>/dev/null &
display_pid=$!
for _ in $(seq 100); do
  [[ -s "$fd_file" ]] && break
  sleep 0.1
done
[[ -s "$fd_file" ]] || { echo "Xvfb did not start"; exit 1; }
display=":$(head -n1 "$fd_file")"
rm -f "$fd_file"
logs="$build/whole"
mkdir -p "$logs"
pids=()
programs=()
for program in "$build"/bin/*_tests; do
  [[ -x "$program" ]] || continue
  name="$(basename "$program")"
  # A program that waits for something that never comes (a dialog on the
  # display, say) fails the run instead of holding it until CI gives up.
  (cd "$build" && exec timeout --kill-after=10 "${ORVANE_WHOLE_LIMIT:-1200}" \
     env -u ORVANE_PRESENTER -u SDL_VIDEODRIVER DISPLAY="$display" \
     "$program" >"$logs/$name.log" 2>&1) &
  pids+=($!)
  programs+=("$name")
done
status=0
for i in "${!pids[@]}"; do
  if wait "${pids[$i]}"; then
    echo "whole run of ${programs[$i]}: passed"
  else
    echo "whole run of ${programs[$i]}: FAILED (see $logs/${programs[$i]}.log)"
    grep -E "^\[  FAILED  \]|ERROR: |runtime error" "$logs/${programs[$i]}.log" | head -20 || true
    status=1
  fi
done
kill "$display_pid" 2>/dev/null || true
wait "$display_pid" 2>/dev/null || true
display_pid=""
[[ $status -eq 0 ]] || exit 1

# The optimised program as a person uses it: each walk under tests/e2e starts
# it on a display of its own, drives it with the pointer and the keys, and
# keeps its screenshots (the failing step's too) in the build folder.
stage "end-to-end walks"
walks="$build/e2e"
rm -rf "$walks"
for walk in "$root"/tests/e2e/*.py; do
  name="$(basename "$walk" .py)"
  [[ "$name" == e2e ]] && continue
  if timeout --kill-after=10 "${ORVANE_WALK_LIMIT:-600}" env -u ORVANE_PRESENTER -u SDL_VIDEODRIVER \
       /usr/bin/python3 "$walk" "$release/bin/orvane" "$walks/$name" >"$walks-$name.log" 2>&1; then
    echo "walk $name: passed"
  else
    echo "walk $name: FAILED (screenshots in $walks/$name)"
    tail -20 "$walks-$name.log"
    status=1
  fi
done
[[ $status -eq 0 ]] || exit 1

left="$(ls -A "$scratch")"
if [[ -n "$left" ]]; then
  echo "the run left these in the temporary folder:"
  (cd "$scratch" && find . -mindepth 1 | sort | head -50)
  exit 1
fi
echo "the temporary folder is as the run found it"
