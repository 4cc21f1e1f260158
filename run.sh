#!/usr/bin/env bash
# Installs what is missing, builds a Release build and starts the viewer.
# Without arguments it opens the bundled example; the arguments are zerlo's own.
set -euo pipefail
cd "$(dirname "$0")"
source scripts/deps.sh
zerlo_install_deps

build=${ZERLO_BUILD_DIR:-build}
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build "$build" -j"$(nproc)"

args=("$@")
[ ${#args[@]} -gt 0 ] || args=(examples/rlc.csv)
if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
  echo "No display found (neither DISPLAY nor WAYLAND_DISPLAY is set): not opening the window."
  exit 0
fi
exec "$build/src/main/zerlo" "${args[@]}"
