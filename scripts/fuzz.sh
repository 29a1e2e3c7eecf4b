#!/usr/bin/env bash
# Builds the libFuzzer harnesses with clang and runs each for a bounded time
# over its corpus (FUZZ_SECONDS each, default 5), or, with FUZZ_RUNS set, for
# that many inputs from a fixed seed (each stopping at FUZZ_CAP seconds), so
# that a run can be repeated exactly.
# New inputs a run finds go to a scratch folder; a crash leaves its input in
# build/fuzz/crashes/.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
"$root/scripts/install-deps.sh"
build="${ORVANE_FUZZ_BUILD:-$root/build/fuzz}"
seconds="${FUZZ_SECONDS:-5}"
jobs="${ORVANE_JOBS:-$(nproc)}"
CC=clang CXX=clang++ cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DORVANE_FUZZ=ON -DORVANE_TESTS=OFF -DORVANE_WERROR=ON
cmake --build "$build" -j "$jobs"
mkdir -p "$build/crashes"

# One harness: its corpus and inputs as seeds, new inputs to a scratch folder.
fuzz_one() {
  local harness="$1" kind scratch status=0
  kind="$(basename "$harness")"
  kind="${kind#fuzz_}"
  scratch="$(mktemp -d)"
  local seeds=() limit=()
  for dir in "$root/fuzz/corpus/$kind" "$root/tests/inputs/$kind"; do
    [[ -d "$dir" ]] && seeds+=("$dir")
  done
  local what
  if [[ -n "${FUZZ_RUNS:-}" ]]; then
    # A slow reader (a JPEG of a thousand scans runs at tens of inputs a
    # second) stops at FUZZ_CAP seconds, so that one harness cannot hold the
    # pass for many minutes.
    limit=(-runs="$FUZZ_RUNS" -seed=1 -max_total_time="${FUZZ_CAP:-120}")
    what="$FUZZ_RUNS runs (at most ${FUZZ_CAP:-120}s)"
  else
    limit=(-max_total_time="$seconds")
    what="${seconds}s"
  fi
  if ! "$harness" "${limit[@]}" -timeout=10 -rss_limit_mb=2048 \
       -artifact_prefix="$build/crashes/$kind-" "$scratch" "${seeds[@]}" >"$build/$kind.log" 2>&1; then
    echo "fuzz_$kind found a failure; see $build/$kind.log and $build/crashes/"
    tail -40 "$build/$kind.log"
    status=1
  else
    echo "fuzzed $kind for $what"
  fi
  rm -rf "$scratch"
  return $status
}

# The harnesses run side by side, each on its own fixed seed, so the pass
# stays repeatable while taking the time of the slowest few.
status=0
running=0
for harness in "$build"/bin/fuzz_*; do
  [[ -x "$harness" ]] || continue
  fuzz_one "$harness" &
  running=$((running + 1))
  if (( running >= jobs )); then
    wait -n || status=1
    running=$((running - 1))
  fi
done
while (( running > 0 )); do
  wait -n || status=1
  running=$((running - 1))
done
exit $status
