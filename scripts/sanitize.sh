#!/usr/bin/env bash
# Builds the program and its tests with AddressSanitizer and
# UndefinedBehaviorSanitizer in a build directory of their own, and runs the
# whole test suite there. Any sanitizer report fails the test it came from.
#
#   scripts/sanitize.sh [gcc|clang]
#
# Environment: ZERLO_SANITIZE_BUILD (build directory, default build-sanitize,
# or build-sanitize-clang with clang),
# ZERLO_SANITIZE_TYPE (RelWithDebInfo or Debug, default RelWithDebInfo),
# ZERLO_JOBS (parallel build and test jobs, default 2).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
compiler=${1:-gcc}
# Optimised by default: under the sanitizers a Debug build runs some tests
# past their 120 s timeout.
type=${ZERLO_SANITIZE_TYPE:-RelWithDebInfo}
jobs=${ZERLO_JOBS:-2}

case "$compiler" in
  gcc) cxx=g++ ;;
  clang) cxx=clang++ ;;
  *) echo "usage: $0 [gcc|clang]" >&2; exit 2 ;;
esac
suffix=""
[ "$compiler" = gcc ] || suffix="-$compiler"
build=${ZERLO_SANITIZE_BUILD:-$root/build-sanitize$suffix}

# Recovery off, so a UBSan report ends the process with a failure instead of a
# line of output; the library assertions catch an index past a string's or
# vector's size that stays inside its allocation, where ASan sees nothing.
sanitize="-fsanitize=address,undefined -fno-sanitize-recover=all -fno-omit-frame-pointer"
cmake -S "$root" -B "$build" -G Ninja \
  -DCMAKE_BUILD_TYPE="$type" \
  -DCMAKE_CXX_COMPILER="$cxx" \
  -DCMAKE_CXX_FLAGS="$sanitize -D_GLIBCXX_ASSERTIONS" \
  -DCMAKE_EXE_LINKER_FLAGS="$sanitize" \
  -DCMAKE_SHARED_LINKER_FLAGS="$sanitize" \
  -DZERLO_BUILD_TESTS=ON -DZERLO_BUILD_BENCHMARKS=OFF
cmake --build "$build" -j"$jobs"

# No strict_string_checks: libxkbcommon-x11 strndup()s atom names that are not
# NUL-terminated, which is legal but reported under that option. AddressSanitizer
# reserves terabytes of address space, so a test's own address-space limit is
# off here; hard_rss_limit_mb stops a process whose memory runs away instead.
export ASAN_OPTIONS=detect_leaks=1:detect_stack_use_after_return=1:check_initialization_order=1:strict_init_order=1:halt_on_error=1:hard_rss_limit_mb=4096
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
export LSAN_OPTIONS=suppressions=$root/scripts/lsan.supp:print_suppressions=1
ctest --test-dir "$build" --output-on-failure -j"$jobs"
