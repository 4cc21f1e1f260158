#!/bin/sh
# Load test on a table of about 2 GB, too big for a benchmark run: generates
# the table, loads it with the core reader (every core) under /usr/bin/time -v
# and reports the load time and the peak resident memory against the memory
# resident after the load; then the same for the main window, offscreen, to
# its first frame (zerlo-loadwindow). The file is removed at the end.
#
# Usage: bench/bigfile.sh BUILD_DIR [WORK_DIR]
#   BUILD_DIR  a build configured with -DZERLO_BUILD_BENCHMARKS=ON
#   WORK_DIR   where the table is written (default: $TMPDIR or /tmp); needs 2.1 GB
set -eu

build=${1:?usage: bigfile.sh BUILD_DIR [WORK_DIR]}
dir=${2:-${TMPDIR:-/tmp}}
rows=${ROWS:-14500000} # about 139 bytes per row with 8 vectors: 2.0 GB
file="$dir/zerlo-bigfile-$$.csv"
log="$dir/zerlo-bigfile-$$.log"
trap 'rm -f "$file" "$log"' EXIT

cmake --build "$build" --target zerlo-gentable zerlo-loadtable zerlo-loadwindow >/dev/null

echo "generating $rows rows x 8 vectors ..."
"$build/bench/zerlo-gentable" "$rows" 8 1 "$file"
echo "table: $(wc -c <"$file") bytes"

/usr/bin/time -v "$build/bench/zerlo-loadtable" "$file" >"$log" 2>&1 || true
grep -E '^(status|error|load time|values)' "$log"
grep -E 'Elapsed \(wall clock\)|Maximum resident set size' "$log" | sed 's/^[[:space:]]*//'

peak=$(sed -n 's/.*Maximum resident set size (kbytes): //p' "$log")
final=$(sed -n 's/^resident after load: \([0-9]*\) kB$/\1/p' "$log")
if [ -n "$peak" ] && [ -n "$final" ] && [ "$final" -gt 0 ]; then
    awk -v p="$peak" -v f="$final" 'BEGIN { printf "peak / final resident: %.3f (%d kB / %d kB)\n", p / f, p, f }'
fi

echo "main window:"
"$build/bench/zerlo-loadwindow" "$file" 2>/dev/null | tee "$log"
peak=$(sed -n 's/^peak resident: \([0-9]*\) kB$/\1/p' "$log")
final=$(sed -n 's/^final resident: \([0-9]*\) kB$/\1/p' "$log")
if [ -n "$peak" ] && [ -n "$final" ] && [ "$final" -gt 0 ]; then
    awk -v p="$peak" -v f="$final" 'BEGIN { printf "peak / final resident: %.3f\n", p / f }'
fi
