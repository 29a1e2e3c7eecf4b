#!/usr/bin/env bash
# Builds an optimised Orvane and starts it with the arguments given.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
# The program shows its window on an X or Wayland display; without one it
# would run unseen. Said before the build rather than after it.
if [[ -z "${DISPLAY:-}" && -z "${WAYLAND_DISPLAY:-}" && "${ORVANE_PRESENTER:-}" != "headless" ]]; then
  echo "scripts/run.sh: no display (DISPLAY and WAYLAND_DISPLAY are not set): Orvane needs one to show its window" >&2
  exit 1
fi
"$root/scripts/install-deps.sh"
build="${ORVANE_BUILD:-$root/build/release}"
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DORVANE_TESTS=OFF
cmake --build "$build" -j "${ORVANE_JOBS:-$(nproc)}"
# The program finds its data folder (keloos) beside itself in the bin folder.
exec "$build/bin/orvane" "$@"
