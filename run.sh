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
  # No screen to open a window on: write the graphs to SVG instead.
  out=${ZERLO_SVG_DIR:-svg-out}
  mkdir -p "$out"
  table=${args[${#args[@]}-1]}
  name=$(basename "$table"); name=${name%.*}
  echo "No display found (neither DISPLAY nor WAYLAND_DISPLAY is set): writing the graphs of $table as SVG instead."
  "$build/tools/zerlo-svg" "${args[@]}" "$out/$name.svg"
  echo "SVG files written to $(cd "$out" && pwd):"
  ls -1 "$out" | grep "^$name-" | sed 's/^/  /'
  exit 0
fi
exec "$build/src/main/zerlo" "${args[@]}"
