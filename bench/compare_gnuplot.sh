#!/usr/bin/env bash
# Times gnuplot beside zerlo on the same generated table (not part of CI):
#   1. drawing: gnuplot plotting all 8 vectors to a 672x512 PNG, beside zerlo's
#      whole-program load to the first painted frame (BM_WholeProgramLoad);
#   2. SVG: gnuplot writing all points to one SVG, beside zerlo-svg writing
#      one SVG file per vector with every point.
# Usage: bench/compare_gnuplot.sh BUILD_DIR [ROWS]
set -euo pipefail
build=${1:?usage: compare_gnuplot.sh BUILD_DIR [ROWS]}
rows=${2:-1000000}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
table="$work/table.csv"
"$build/bench/zerlo-gentable" "$rows" 8 1 "$table"
echo "table: $rows rows x 8 vectors, $(du -m "$table" | cut -f1) MB"

plot="plot"
for c in $(seq 2 9); do plot+=" '$table' using 1:$c with lines notitle,"; done
plot=${plot%,}

seconds() { local s e; s=$(date +%s%N); "$@" >/dev/null 2>&1; e=$(date +%s%N); printf '%d.%03d' $(( (e - s) / 1000000000 )) $(( (e - s) / 1000000 % 1000 )); }

echo "gnuplot PNG 672x512:   $(seconds gnuplot -e "set datafile separator ','; set terminal png size 672,512; set output '$work/g.png'; $plot") s"
echo "gnuplot SVG:           $(seconds gnuplot -e "set datafile separator ','; set terminal svg size 1000,600; set output '$work/g.svg'; $plot") s ($(du -m "$work/g.svg" | cut -f1) MB)"
echo "zerlo-svg (8 files):   $(seconds "$build/tools/zerlo-svg" "$table" "$work/z.svg") s ($(du -cm "$work"/z-*.svg | tail -1 | cut -f1) MB)"
echo "zerlo load+first frame: see BM_WholeProgramLoad:"
"$build/bench/zerlo-bench" --benchmark_filter=BM_WholeProgramLoad 2>/dev/null | grep BM_
