#!/usr/bin/env bash
# End-to-end test of the real zerlo in a real window on a virtual X server,
# driven as a person would drive it: menus opened with the mouse and walked
# with the keyboard, names typed into Qt's own file dialogs, the pointer moved
# and dragged over the graphs. Every check reads what is on the screen (a
# screenshot of the root window) or what the program wrote (the window
# caption, SVG files, standard output).
#
#   e2e_test.sh ZERLO [DATA_DIR]
#
# Set ZERLO_E2E_KEEP=1 to keep the screenshots of a run (the folder is printed).
set -euo pipefail

if [ "${1:-}" != --in-x ]; then
  [ $# -ge 1 ] || { echo "usage: $0 ZERLO [DATA_DIR]" >&2; exit 2; }
  # Without the tools the test cannot look at the screen: skipped (77), not failed.
  for tool in xvfb-run xdotool import convert-im6.q16 compare-im6.q16 xmllint; do
    command -v "$tool" >/dev/null || { echo "e2e: $tool not found, skipped"; exit 77; }
  done
  zerlo=$(readlink -f "$1")
  data=$(readlink -f "${2:-$(dirname "$0")/../data}")
  work=$(mktemp -d)
  if [ "${ZERLO_E2E_KEEP:-}" = 1 ]; then
    echo "e2e: keeping $work"
  else
    trap 'rm -rf "$work"' EXIT
  fi
  # The window manager-less server puts the window undecorated at 0,0.
  # Two servers started at the same moment by parallel tests can both pick the
  # same free display number; the session then exits 75 and runs again.
  for attempt in 1 2 3; do
    status=0
    xvfb-run -a -s '-screen 0 1280x1024x24' "$0" --in-x "$zerlo" "$data" "$work" || status=$?
    [ "$status" -eq 75 ] || exit "$status"
    echo "e2e: no X server to connect to (attempt $attempt)"
    rm -rf "${work:?}"/*
    sleep 1
  done
  exit 1
fi

zerlo=$2 data=$3 work=$4
fixture="$data/stress_e2e.csv"
export QT_QPA_PLATFORM=xcb XDG_RUNTIME_DIR="$work/xdg"
mkdir -p -m 700 "$XDG_RUNTIME_DIR"
mkdir -p "$work/svg"
cd "$work"

"$zerlo" >"$work/stdout.txt" 2>"$work/stderr.txt" &
pid=$!
trap 'kill "$pid" 2>/dev/null || true' EXIT

step=start
fail() {
  echo "FAIL [$step]: $*"
  if [ -s "$work/stderr.txt" ]; then echo "--- zerlo stderr:"; head -20 "$work/stderr.txt"; fi
  exit 1
}
alive() { kill -0 "$pid" 2>/dev/null || fail "zerlo is no longer running"; }

# ---------------------------------------------------------------- helpers

now_ms() { echo $(( $(date +%s%N) / 1000000 )); }

# poll SECONDS COMMAND...: runs COMMAND every 50 ms until it succeeds; fails
# (returns 1) when SECONDS have passed without success.
poll() {
  local deadline=$(( $(now_ms) + $1 * 1000 ))
  shift
  until "$@"; do
    [ "$(now_ms)" -lt "$deadline" ] || return 1
    sleep 0.05
  done
}

# The visible top-level window whose name is exactly $1 (xdotool's own name
# search does not see every Qt window, so the names are compared here).
visible_named() {
  local w
  for w in $(xdotool search --onlyvisible --name '' 2>/dev/null); do
    if [ "$(xdotool getwindowname "$w" 2>/dev/null)" = "$1" ]; then
      echo "$w"
      return 0
    fi
  done
  return 1
}
is_visible() { visible_named "$1" >/dev/null; }
is_gone() { ! visible_named "$1" >/dev/null; }

shot() { import -window root "$1"; }

# pixel FILE X Y: the colour as RRGGBB.
pixel() {
  convert-im6.q16 "$1" -crop "1x1+$2+$3" -depth 8 txt:- | grep -o '#[0-9A-Fa-f]\{6\}' | head -1 | tr -d '#'
}
channel() { echo $(( 16#${1:$2:2} )); }
# dark: every channel at most 0x18 (a black panel); light: every channel at
# least 0xC0 (the window's lavender-to-white background).
is_dark() { local c; c=$(pixel "$@"); [ "$(channel "$c" 0)" -le 24 ] && [ "$(channel "$c" 2)" -le 24 ] && [ "$(channel "$c" 4)" -le 24 ]; }
is_light() { local c; c=$(pixel "$@"); [ "$(channel "$c" 0)" -ge 192 ] && [ "$(channel "$c" 2)" -ge 192 ] && [ "$(channel "$c" 4)" -ge 192 ]; }

# count FILE W H X Y COLOUR [FUZZ%]: pixels of that colour in the rectangle.
count() {
  convert-im6.q16 "$1" -crop "$2x$3+$4+$5" +repage -alpha set -fuzz "${7:-2}%" -transparent "#$6" \
    -alpha extract -negate -format '%[fx:int(mean*w*h+0.5)]' info:
}

# find FILE W H X Y COLOUR: "x y" (screen) of the first pixel of exactly that
# colour in the rectangle, row by row; nothing when there is none.
find_colour() {
  convert-im6.q16 "$1" -crop "$2x$3+$4+$5" +repage -depth 8 txt:- |
    awk -v c="#$6" -v ox="$4" -v oy="$5" 'toupper($3) == c { split($1, p, /[,:]/); print p[1] + ox, p[2] + oy; exit }'
}

# differ A B W H X Y: how many pixels of the rectangle differ between two shots.
differ() {
  convert-im6.q16 "$1" -crop "$3x$4+$5+$6" +repage "$work/a.png"
  convert-im6.q16 "$2" -crop "$3x$4+$5+$6" +repage "$work/b.png"
  compare-im6.q16 -metric AE "$work/a.png" "$work/b.png" null: 2>&1 || true
}

# The window's tiling rule: n panels in a W x H client area give PX, PY, PW,
# PH (client coordinates) and the grid ROWS x COLS; CW, CH the cell size.
tile() {
  local W=$1 H=$2 n=$3 est r=0 c=1 i
  ROWS=$n COLS=1 CW=$W
  est=$(( (H - 2) / n ))
  while [ "$est" -lt 200 ]; do
    est=$(( est * 2 )) ROWS=$(( ROWS / 2 + ROWS % 2 )) CW=$(( CW / 2 )) COLS=$(( COLS * 2 ))
    [ "$CW" -lt 400 ] && break
  done
  CH=$(( (H - 2) / ROWS )) CW=$(( W / COLS ))
  PX=() PY=() PW=() PH=() PR=() PC=()
  for (( i = 0; i < n; i++ )); do
    r=$(( r + 1 ))
    if [ "$r" -gt "$ROWS" ]; then r=1 c=$(( c + 1 )); fi
    PX[i]=$(( (c - 1) * CW + 1 )) PY[i]=$(( (r - 1) * CH + 1 )) PW[i]=$(( CW - 1 )) PH[i]=$(( CH )) PR[i]=$r PC[i]=$c
  done
}

# tiled FILE W H n: the screenshot shows n black panels exactly where the
# tiling rule puts them in a W x H client area: each panel's corners are black,
# the pixel left of it (the window's left margin or the one-pixel column gap)
# and the pixel below the lowest panel of a column are the light window
# background, and the cells left empty show the background too.
tiled() {
  local f=$1 W=$2 H=$3 n=$4 i x y w h r c
  tile "$W" "$H" "$n"
  for (( i = 0; i < n; i++ )); do
    x=${PX[i]} y=$(( PY[i] + MENU )) w=${PW[i]} h=${PH[i]}
    is_dark "$f" $(( x + 1 )) $(( y + h - 2 )) || return 1
    is_dark "$f" $(( x + w - 2 )) $(( y + 1 )) || return 1
    is_dark "$f" $(( x + w - 2 )) $(( y + h - 2 )) || return 1
    is_light "$f" $(( x - 1 )) $(( y + h / 2 )) || return 1
    if [ "${PR[i]}" -eq "$ROWS" ] || [ "$i" -eq $(( n - 1 )) ]; then
      is_light "$f" $(( x + w / 2 )) $(( y + h )) || return 1
    fi
  done
  for (( i = n; i < ROWS * COLS; i++ )); do
    r=$(( i % ROWS )) c=$(( i / ROWS ))
    is_light "$f" $(( c * CW + CW / 2 )) $(( r * CH + CH / 2 + MENU )) || return 1
  done
}

# A fresh screenshot passes a check: poll_shot SECONDS FILE CHECK ARGS...
# runs CHECK FILE ARGS... on a new screenshot until it passes.
shot_passes() { local f=$1 check=$2; shift 2; shot "$f" && "$check" "$f" "$@"; }
poll_shot() { local t=$1 f=$2; shift 2; poll "$t" shot_passes "$f" "$@"; }

# The menu bar has no mnemonics or shortcuts: click the first title (File),
# walk right to menu number $1 (0 File, 1 Graph, 2 Help, 3 Output), go to its
# first item, then down to item $2 (from 1). A menu reached with the arrow keys
# already has its first item active, one opened by a click has none; Up then
# Down lands on the first item in both cases (the keys wrap around). Home would
# too, but after Home the menu ignores Return.
menu() {
  local i
  xdotool mousemove 20 $(( MENU / 2 )) click 1
  poll 5 is_visible zerlo || fail "the File menu did not open"
  for (( i = 0; i < $1; i++ )); do xdotool key Right; done
  xdotool key Up Down
  for (( i = 1; i < $2; i++ )); do xdotool key Down; done
  xdotool key Return
  poll 5 is_gone zerlo || fail "the menu did not close"
}

# The pointer leaves the window (the screen outside it is the bare root).
pointer_away() { xdotool mousemove 1275 1019; }

# drag BUTTON X1 Y1 X2 Y2: press, move there in four steps, release.
drag() {
  local b=$1 x1=$2 y1=$3 x2=$4 y2=$5 k
  xdotool mousemove "$x1" "$y1" mousedown "$b"
  for k in 1 2 3 4; do
    xdotool mousemove $(( x1 + (x2 - x1) * k / 4 )) $(( y1 + (y2 - y1) * k / 4 ))
    sleep 0.02
  done
  xdotool mouseup "$b"
}

# ------------------------------------------------------------ the session

# The program comes up with its window named "Zerlo" and no file.
step=start
started() { is_visible Zerlo || ! kill -0 "$pid" 2>/dev/null; }
poll 10 started || fail "no window named Zerlo appeared"
if ! kill -0 "$pid" 2>/dev/null && grep -q 'could not connect to display' "$work/stderr.txt"; then
  exit 75
fi
is_visible Zerlo || fail "zerlo ended without showing its window"
wid=$(visible_named Zerlo)
eval "$(xdotool getwindowgeometry --shell "$wid")"
# The client area starts 672 x 512: what is above it is the menu bar.
MENU=$(( HEIGHT - 512 ))
[ "$WIDTH" -eq 672 ] && [ "$MENU" -gt 0 ] && [ "$MENU" -lt 60 ] || fail "window is $WIDTH x $HEIGHT"
alive

# File|Load through the open dialog: the full path typed into its file-name
# box and Return. The caption then names the file's full path.
step=load
menu 0 1
poll 10 is_visible Open || fail "the open dialog did not appear"
xdotool key ctrl+a
xdotool type --delay 2 "$fixture"
xdotool key Return
caption_is() { [ "$(xdotool getwindowname "$wid")" = "$1" ]; }
poll 10 caption_is "Zerlo ($fixture)" || fail "caption is '$(xdotool getwindowname "$wid")'"
is_gone Open || fail "the open dialog is still shown"
# Three vectors, three panels in the white scheme: the first trace is blue violet.
pointer_away
has_violet() { [ "$(count "$1" 335 255 1 $(( MENU + 1 )) 8A2BE2)" -gt 20 ]; }
poll_shot 5 "$work/loaded.png" has_violet || fail "no blue-violet trace in the first panel"

# Graph|Black background: black panels where the tiling rule puts three
# panels in 672 x 512, the gold first trace on the first of them, light
# salmon and light green traces on the others, a light-salmon "X" and a red "R".
step=black
menu 1 3
poll_shot 5 "$work/black.png" tiled 672 512 3 || fail "panels are not black and tiled for 672 x 512"
f=$work/black.png
tile 672 512 3
# panel_count I COLOUR: pixels of a colour in panel I of the last tiling, to
# the right of its buttons (the "X" is light salmon in the black scheme).
panel_count() { count "$f" $(( PW[$1] - 20 )) "${PH[$1]}" $(( PX[$1] + 20 )) $(( PY[$1] + MENU )) "$2"; }
[ "$(panel_count 0 FFD700)" -gt 20 ] || fail "no gold trace in panel 0"
[ "$(panel_count 0 FFA07A)" -eq 0 ] || fail "light salmon in panel 0"
[ "$(panel_count 1 FFA07A)" -gt 20 ] || fail "no light-salmon trace in panel 1"
[ "$(panel_count 2 90EE90)" -gt 20 ] || fail "no light-green trace in panel 2"
[ "$(count "$f" 14 18 $(( PX[0] + 3 )) $(( PY[0] + MENU + 3 )) FFA07A 8)" -gt 3 ] || fail "the X is not light salmon"
[ "$(count "$f" 14 18 $(( PX[0] + 3 )) $(( PY[0] + MENU + 24 )) FF0000 8)" -gt 3 ] || fail "the R is not red"

# Resizing the window re-tiles: 1200 x 900 gives a client area of
# 1200 x (900 - menu bar), where three panels stack in one column.
step=resize
xdotool windowsize "$wid" 1200 900
W=1200 H=$(( 900 - MENU ))
poll_shot 10 "$work/resized.png" tiled $W $H 3 || fail "panels are not re-tiled for $W x $H"

# Graph|Combine graphs: one panel over the whole client area, holding all
# three traces (and their legend).
step=combine
menu 1 1
poll_shot 5 "$work/combined.png" tiled $W $H 1 || fail "not one panel after combining"
f=$work/combined.png
tile $W $H 1
for colour in FFD700 FFA07A 90EE90; do
  [ "$(panel_count 0 $colour)" -gt 20 ] || fail "the combined panel lacks the trace coloured $colour"
done

# Graph|Separate graphs: three panels again, each with its own trace.
step=separate
menu 1 2
poll_shot 5 "$work/separated.png" tiled $W $H 3 || fail "not three panels after separating"
f=$work/separated.png
tile $W $H 3
[ "$(panel_count 0 FFD700)" -gt 20 ] || fail "no gold trace in panel 0"
[ "$(panel_count 1 FFA07A)" -gt 20 ] || fail "no light-salmon trace in panel 1"
[ "$(panel_count 2 90EE90)" -gt 20 ] || fail "no light-green trace in panel 2"
[ "$(panel_count 1 FFD700)" -eq 0 ] || fail "gold in panel 1"
[ "$(differ "$work/combined.png" "$work/separated.png" $W $H 0 $MENU)" -gt 1000 ] || fail "separating changed nothing"

# Pointing at the gold trace brings up the read-out box beside the pointer:
# medium purple (9370DB) at 60 % opacity over the black panel is 584383, in
# the 104 x 49 box whose lower-left corner is one pixel right of and above
# the pointer. The first trace rises from the lower left to the upper right;
# a gold pixel is looked for in the middle third of the panel's width, below
# its top 80 pixels so that the box fits in the panel above it.
step=hover
x0=${PX[0]} y0=$(( PY[0] + MENU )) w0=${PW[0]} h0=${PH[0]}
read -r gx gy < <(find_colour "$f" $(( w0 / 3 )) $(( h0 - 100 )) $(( x0 + w0 / 3 )) $(( y0 + 80 )) FFD700) ||
  fail "no gold pixel found to point at"
box_purple() { count "$1" 104 49 $(( gx + 1 )) $(( gy - 50 )) 584383 6; }
box_shown() { [ "$(box_purple "$1")" -gt 1500 ]; }
box_hidden() { [ "$(box_purple "$1")" -lt 50 ]; }
box_hidden "$f" || fail "read-out colour already there before pointing"
# Come from a point in the panel well below the trace, then onto it.
xdotool mousemove "$gx" $(( gy + 40 ))
sleep 0.05
xdotool mousemove "$gx" "$gy"
poll_shot 5 "$work/hover.png" box_shown || fail "no read-out box at the pointer ($gx, $gy)"
# The touched trace is drawn twice as thick: far more gold pixels, though the
# box now covers part of the trace.
gold_before=$(panel_count 0 FFD700)
f=$work/hover.png
gold_hover=$(panel_count 0 FFD700)
[ "$gold_hover" -gt $(( gold_before * 3 / 2 )) ] || fail "the trace is not thicker ($gold_before gold pixels, then $gold_hover)"
# Leaving the panel hides the box.
pointer_away
poll_shot 5 "$work/left.png" box_hidden || fail "the read-out box stayed after the pointer left"

# Pointing at the trace again and sliding straight onto the panel's "R"
# button (its centre 11, 29 from the panel's corner) is leaving the panel:
# the box goes at once, it does not wait for the pointer to leave the window.
step=hover-to-button
xdotool mousemove "$gx" $(( gy + 40 ))
sleep 0.05
xdotool mousemove "$gx" "$gy"
poll_shot 5 "$work/hover2.png" box_shown || fail "no read-out box on pointing at the trace again"
xdotool mousemove $(( x0 + 11 )) $(( y0 + 29 ))
poll_shot 5 "$work/onbutton.png" box_hidden || fail "the read-out box stayed up with the pointer on the R button"
pointer_away
poll_shot 5 "$work/left.png" box_hidden || fail "the read-out box came back after the pointer left"

# Zoom with a left drag to the right and down, pan with a right drag, undo
# with a left drag to the left: the first panel's picture changes each time
# and comes back to the original at the end; the other panels never change.
step=zoom
before=$work/left.png
changed_from() { [ "$(differ "$2" "$1" "$w0" "$h0" "$x0" "$y0")" -gt "$3" ]; }
same_as() { [ "$(differ "$2" "$1" "$w0" "$h0" "$x0" "$y0")" -le 4 ]; }
drag 1 $(( x0 + w0 * 3 / 10 )) $(( y0 + h0 * 3 / 10 )) $(( x0 + w0 * 6 / 10 )) $(( y0 + h0 * 7 / 10 ))
pointer_away
poll_shot 5 "$work/zoomed.png" changed_from "$before" 1000 || fail "a left drag did not zoom"
rest=$(( H - PH[0] - 1 ))
[ "$(differ "$before" "$work/zoomed.png" $W $rest 0 $(( y0 + h0 )))" -eq 0 ] || fail "zooming changed the other panels"

step=pan
drag 3 $(( x0 + w0 / 2 )) $(( y0 + h0 / 2 )) $(( x0 + w0 / 2 + 80 )) $(( y0 + h0 / 2 + 40 ))
pointer_away
poll_shot 5 "$work/panned.png" changed_from "$work/zoomed.png" 500 || fail "a right drag did not pan"

step=unzoom
drag 1 $(( x0 + w0 * 6 / 10 )) $(( y0 + h0 / 2 )) $(( x0 + w0 * 3 / 10 )) $(( y0 + h0 / 2 ))
pointer_away
poll_shot 5 "$work/unzoomed.png" same_as "$before" ||
  fail "a left drag to the left did not restore the panel ($(differ "$before" "$work/unzoomed.png" "$w0" "$h0" "$x0" "$y0") pixels differ)"

# The "X" of the middle panel closes it: two panels are tiled, the first
# and the last keep their traces.
step=close
xdotool mousemove $(( PX[1] + 10 )) $(( PY[1] + MENU + 11 )) click 1
pointer_away
poll_shot 5 "$work/closed.png" tiled $W $H 2 || fail "not two panels after closing one"
f=$work/closed.png
tile $W $H 2
[ "$(panel_count 0 FFD700)" -gt 20 ] || fail "no gold trace in panel 0"
[ "$(panel_count 1 90EE90)" -gt 20 ] || fail "no light-green trace in the former third panel"
[ "$(panel_count 1 FFA07A)" -eq 0 ] || fail "the closed panel's trace is still shown"

# Output|Write graphs to SVG through the save dialog: one file per remaining
# panel, named after the typed name, the index and the filtered title, each
# well-formed XML holding one polyline. Nothing is reported on standard output.
step=svg
menu 3 1
poll 10 is_visible "Save As" || fail "the save dialog did not appear"
xdotool key ctrl+a
xdotool type --delay 2 "$work/svg/run.svg"
xdotool key Return
poll 5 is_gone "Save As" || fail "the save dialog is still shown"
expected=$'run-0-V(in)vstime.svg\nrun-1-I(R1)vstime.svg'
svg_files() { (cd "$work/svg" && ls -1); }
svg_complete() { [ "$(svg_files)" = "$expected" ]; }
poll 10 svg_complete || fail "SVG files are: $(svg_files | tr '\n' ' ')"
for file in "$work"/svg/*.svg; do
  xmllint --noout "$file" || fail "$file is not well-formed"
  [ "$(grep -c '<polyline' "$file")" -eq 1 ] || fail "$file does not hold one polyline"
done

# Still running, nothing on standard output; ended with SIGTERM.
step=end
alive
[ ! -s "$work/stdout.txt" ] || fail "standard output: $(head -3 "$work/stdout.txt")"
kill -TERM "$pid"
wait "$pid" 2>/dev/null || true
echo "e2e: load, black, resize, combine, separate, hover, zoom, pan, close and SVG export checked"
