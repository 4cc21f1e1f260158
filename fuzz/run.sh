#!/usr/bin/env bash
# Builds the fuzz targets and runs each one for a bounded time.
#
#   fuzz/run.sh [seconds-per-target] [target...]
#
# Default: 60 s for each of the five targets. Needs clang++ with the libFuzzer
# runtime (Debian: clang, libclang-rt-14-dev). Exits non-zero when a target
# finds a fault; the input that shows it is saved under
# $ZERLO_FUZZ_BUILD/artifacts/ (default build-fuzz/) and printed in hex.
# New inputs found on the way go to $ZERLO_FUZZ_BUILD/corpus/<target>/; the
# seed corpus in fuzz/corpus/ is only read.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
root=$(dirname "$here")
seconds=${1:-60}
shift $(( $# > 0 ? 1 : 0 ))
build=${ZERLO_FUZZ_BUILD:-$root/build-fuzz}
jobs=${ZERLO_FUZZ_JOBS:-2}

targets=("$@")
[ ${#targets[@]} -gt 0 ] || targets=(fuzz_numberparse fuzz_formatgeneral fuzz_plotstrings fuzz_tablereader fuzz_loadpath)

# The longest input worth trying: a number field, the 12 bytes a value and its
# settings take, one header line, a table of some dozens of rows.
declare -A maxLength=(
  [fuzz_numberparse]=1024
  [fuzz_formatgeneral]=16
  [fuzz_plotstrings]=600
  [fuzz_tablereader]=4096
  [fuzz_loadpath]=65536
)
# Extra options: the whole load path gets a dictionary of header shapes and a
# tighter memory limit, so a cost that multiplies per vector is a finding.
declare -A extraOptions=(
  [fuzz_loadpath]="-dict=$here/loadpath.dict -rss_limit_mb=1024"
)

cmake -S "$here" -B "$build" -G Ninja -DCMAKE_CXX_COMPILER="${ZERLO_FUZZ_CXX:-clang++}" >/dev/null
cmake --build "$build" -j"$jobs"

export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1:strict_string_checks=1:detect_stack_use_after_return=1}
export LSAN_OPTIONS=${LSAN_OPTIONS:-suppressions=$here/lsan.supp}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}

failed=()
for target in "${targets[@]}"; do
  length=${maxLength[$target]:-}
  [ -n "$length" ] || { echo "unknown target: $target" >&2; exit 2; }
  work="$build/corpus/$target"
  artifacts="$build/artifacts"
  log="$build/$target.log"
  mkdir -p "$work" "$artifacts"
  echo "== $target: $seconds s (log: $log)"
  status=0
  # shellcheck disable=SC2086 # the extra options are words
  "$build/$target" -max_total_time="$seconds" -max_len="$length" -timeout=10 -rss_limit_mb=2048 \
    ${extraOptions[$target]:-} -print_final_stats=1 -artifact_prefix="$artifacts/$target-" \
    "$work" "$here/corpus/$target" >"$log" 2>&1 || status=$?
  grep -E '^(stat::number_of_executed_units|stat::peak_rss_mb)|DONE' "$log" | sed 's/^/   /' || true
  if [ "$status" -ne 0 ]; then
    failed+=("$target")
    echo "!! $target failed (exit $status):"
    grep -E '^\*\*\* |ERROR:|SUMMARY|runtime error|^value .* \(bits' "$log" | head -20 | sed 's/^/   /'
    artifact=$(grep -o "Test unit written to [^ ]*" "$log" | tail -1 | cut -d' ' -f5)
    if [ -n "$artifact" ] && [ -f "$artifact" ]; then
      echo "   input $artifact ($(stat -c %s "$artifact") bytes):"
      od -An -tx1 -v "$artifact" | head -40 | sed 's/^/   /'
      echo "   reproduce: $build/$target $artifact"
    fi
  fi
done

if [ ${#failed[@]} -gt 0 ]; then
  echo "FAILED: ${failed[*]}"
  exit 1
fi
echo "All fuzz targets ran clean."
