#!/usr/bin/env bash
# The zerlo-svg tool from the outside: the files it writes, what it prints and
# its exit status for a good table, a missing one, a read that stops at a bad
# field (the graphs of the rows before it, exit 3) and bad usage.
# Usage: zerlo_svg_test.sh ZERLO_SVG EXAMPLE_CSV DATA_DIR
set -uo pipefail
tool=$(readlink -f "$1")
example=$(readlink -f "$2")
data=$(readlink -f "$3")
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failures=0

fail() { echo "FAIL: $*"; failures=$((failures + 1)); }

# Runs the tool with its output kept in $work/out and $work/err; sets $rc.
run() {
  "$tool" "$@" >"$work/out" 2>"$work/err"
  rc=$?
}

expect_rc() { [ "$rc" -eq "$1" ] || fail "$2: exit status $rc, expected $1 (stderr: $(head -c 300 "$work/err"))"; }

# A file the writer made: the XML declaration first, </svg> last, every line ending in CR LF.
check_svg() {
  local f=$1
  [ -f "$f" ] || { fail "missing $f"; return; }
  [ "$(head -n 1 "$f")" = $'<?xml version="1.0" encoding="utf-8"?>\r' ] || fail "$f: first line"
  [ "$(tail -n 1 "$f")" = $'</svg>\r' ] || fail "$f: last line"
  [ "$(grep -c $'\r$' "$f")" -eq "$(wc -l <"$f")" ] || fail "$f: a line without CR LF"
}

# One file per vector of the example, named as the window's export names them.
mkdir "$work/one"
run "$example" "$work/one/rlc.svg"
expect_rc 0 "example"
[ ! -s "$work/out" ] || fail "example: standard output was $(cat "$work/out")"
expected=$'rlc-0-V(in)vstime.svg\nrlc-1-V(out)vstime.svg\nrlc-2-I(L1)vstime.svg\nrlc-3-V(R1)vstime.svg'
written=$(cd "$work/one" && ls -1 | sort)
[ "$written" = "$(sort <<<"$expected")" ] || fail "example wrote: $written"
while read -r name; do
  check_svg "$work/one/$name"
  [ "$(grep -c '<polyline' "$work/one/$name")" -eq 1 ] || fail "$name: not one polyline"
  grep -q 'viewBox="-100 -60 1200 720"' "$work/one/$name" || fail "$name: default aspect ratio"
done <<<"$expected"
grep -q '>V(out) vs time</text>' "$work/one/rlc-1-V(out)vstime.svg" || fail "title of the second graph"

# -c puts every vector on one graph; --aspect sets the height.
mkdir "$work/combined"
run -c --aspect 1 "$example" "$work/combined/all.svg"
expect_rc 0 "-c --aspect 1"
[ "$(ls -1 "$work/combined")" = "all-0-V(in)vstime.svg" ] || fail "-c wrote: $(ls -1 "$work/combined")"
check_svg "$work/combined/all-0-V(in)vstime.svg"
[ "$(grep -c '<polyline' "$work/combined/all-0-V(in)vstime.svg")" -eq 4 ] || fail "-c: not four polylines"
grep -q 'viewBox="-100 -100 1200 1200"' "$work/combined/all-0-V(in)vstime.svg" || fail "--aspect 1: viewBox"

# A table that cannot be opened: the window's line on standard output, nothing written.
mkdir "$work/missing"
run "$work/no such.csv" "$work/missing/x.svg"
expect_rc 1 "missing table"
[ "$(cat "$work/out")" = "Cannot open file $work/no such.csv" ] || fail "missing table printed: $(cat "$work/out")"
[ -z "$(ls -A "$work/missing")" ] || fail "missing table wrote files"

# A read that stops at a field that is not a number: the graphs of what was
# read, as the window shows them, one line FILE:LINE: MESSAGE on standard
# error and nothing else there (no progress line: it is not a terminal), exit 3.
# Rows: table | output directory | expected "file:points" list | line | message
partial_cases=(
  "$data/realdata/xyce_tran-prn-comma.cir.prn|xyce|x-0-TIMEvsIndex.svg:15353 x-1-V(1)vsIndex.svg:15353 x-2-I(V1)vsIndex.svg:15353|15355|'End' is not a valid floating point value."
  "$data/win_bad_number.csv|number|x-0-Avstime.svg:3 x-1-Bvstime.svg:2 x-2-Cvstime.svg:2|4|' 1.5x ' is not a valid floating point value."
  "$data/win_bad_header.csv|header|x-0-avstime.svg:none|1|'0c' is not a valid integer value."
)
for row in "${partial_cases[@]}"; do
  IFS='|' read -r table dir files line message <<<"$row"
  mkdir "$work/$dir"
  run "$table" "$work/$dir/x.svg"
  expect_rc 3 "$dir"
  [ "$(cat "$work/err")" = "zerlo-svg: $table:$line: $message" ] || fail "$dir: stderr was $(cat -A "$work/err")"
  [ ! -s "$work/out" ] || fail "$dir: standard output was $(cat "$work/out")"
  expected_names=$(tr ' ' '\n' <<<"$files" | cut -d: -f1 | sort)
  [ "$(cd "$work/$dir" && ls -1 | sort)" = "$expected_names" ] || fail "$dir wrote: $(ls -1 "$work/$dir")"
  for entry in $files; do
    name=${entry%%:*} points=${entry##*:}
    check_svg "$work/$dir/$name"
    if [ "$points" = none ]; then
      ! grep -q '<polyline' "$work/$dir/$name" || fail "$dir/$name: a graph without series has a polyline"
    else
      got=$(grep -o 'points="[^"]*"' "$work/$dir/$name" | grep -o ',' | wc -l)
      [ "$got" -eq "$points" ] || fail "$dir/$name: $got points, expected $points"
    fi
  done
done

# On a terminal the same run may show a progress line on standard error; the
# message line and the status stay the same.
if command -v script >/dev/null 2>&1; then
  mkdir "$work/tty"
  printf -v cmd '%q ' "$tool" "$data/realdata/xyce_tran-prn-comma.cir.prn" "$work/tty/x.svg"
  script -qec "$cmd" /dev/null >"$work/tty.log" 2>&1
  rc=$?
  expect_rc 3 "on a terminal"
  tr -d '\r' <"$work/tty.log" | sed 's/\x1b\[K//g' | grep -qF "xyce_tran-prn-comma.cir.prn:15355: 'End' is not" ||
    fail "on a terminal: $(cat -A "$work/tty.log" | head -c 300)"
  [ "$(ls -1 "$work/tty" | wc -l)" -eq 3 ] || fail "on a terminal: not three files"
fi

# Bad usage: exit 2 with the usage text on standard error, nothing on standard output.
for args in "" "only-one.csv" "a.csv b.svg c.svg" "--aspect 3 a.csv b.svg" "--aspect" "--size 0x5 a.csv b.svg" "--bogus a.csv b.svg"; do
  # shellcheck disable=SC2086
  run $args
  expect_rc 2 "usage '$args'"
  grep -q '^usage: zerlo-svg' "$work/err" || fail "usage '$args': no usage text on stderr"
  [ ! -s "$work/out" ] || fail "usage '$args': wrote to stdout"
done

run --help
expect_rc 0 "--help"
head -n 1 "$work/out" | grep -q '^usage: zerlo-svg' || fail "--help: $(head -n 1 "$work/out")"

if [ "$failures" -ne 0 ]; then
  echo "$failures failure(s)"
  exit 1
fi
echo "zerlo-svg: all checks passed"
