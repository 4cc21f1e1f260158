#!/bin/sh
# Resident memory of the whole program holding a table: starts `zerlo FILE`
# offscreen, waits until the load is over (no CPU time used for a second),
# reads VmHWM (peak) and VmRSS (final) from /proc/<pid>/status, does the same
# for the program without a file, and reports the bytes per stored value
# above the empty window and the peak against the final resident size.
#
# Usage: bench/memory.sh BUILD_DIR [FILE]
#   BUILD_DIR  a build with the zerlo program (and zerlo-gentable, for the default table)
#   FILE       the table; default: `zerlo-gentable 1000000 8 1`, written to
#              $TMPDIR or /tmp and removed at the end
# RUNS (default 3) runs of each; the medians are reported.
set -eu

build=${1:?usage: memory.sh BUILD_DIR [FILE]}
runs=${RUNS:-3}
made=""
if [ $# -ge 2 ]; then
    file=$2
else
    file="${TMPDIR:-/tmp}/zerlo-memory-$$.csv"
    made=$file
    "$build/bench/zerlo-gentable" 1000000 8 1 "$file"
fi
trap 'rm -f ${made:+"$made"}' EXIT

# The values the table stores: x and every vector of each data row.
rows=$(($(wc -l <"$file") - 1))
vectors=$(sed -n 2p "$file" | awk -F, '{ print NF - 1 }')
values=$((rows * (vectors + 1)))

cputime() { awk '{ print $14 + $15 }' "/proc/$1/stat"; }
field() { sed -n "s/^$2:[[:space:]]*\([0-9]*\) kB/\1/p" "/proc/$1/status"; }

# Prints "peak final" in kB for one run of the program with the given arguments.
measure() {
    QT_QPA_PLATFORM=offscreen "$build/src/main/zerlo" "$@" >/dev/null 2>&1 &
    pid=$!
    sleep 1
    last=-1
    idle=0
    while [ "$idle" -lt 4 ]; do
        now=$(cputime "$pid")
        if [ "$now" = "$last" ]; then idle=$((idle + 1)); else idle=0; fi
        last=$now
        sleep 0.25
    done
    echo "$(field "$pid" VmHWM) $(field "$pid" VmRSS)"
    kill "$pid"
    wait "$pid" 2>/dev/null || true
}

median() { sort -n | awk '{ a[NR] = $1 } END { print a[int((NR + 1) / 2)] }'; }

: >"/tmp/zerlo-memory-$$.empty"
: >"/tmp/zerlo-memory-$$.full"
i=0
while [ "$i" -lt "$runs" ]; do
    measure >>"/tmp/zerlo-memory-$$.empty"
    measure "$file" >>"/tmp/zerlo-memory-$$.full"
    i=$((i + 1))
done
empty=$(awk '{ print $2 }' "/tmp/zerlo-memory-$$.empty" | median)
peak=$(awk '{ print $1 }' "/tmp/zerlo-memory-$$.full" | median)
final=$(awk '{ print $2 }' "/tmp/zerlo-memory-$$.full" | median)
rm -f "/tmp/zerlo-memory-$$.empty" "/tmp/zerlo-memory-$$.full"

echo "table: $rows rows x $vectors vectors, $values stored values"
echo "without a file: $empty kB resident"
echo "with the table: peak $peak kB, final $final kB"
awk -v e="$empty" -v f="$final" -v p="$peak" -v n="$values" 'BEGIN {
    printf "bytes per stored value above the empty window: %.2f\n", (f - e) * 1024 / n
    printf "peak / final resident: %.3f\n", p / f
}'
