#!/usr/bin/env bash
# Starts the real zerlo in a real window on a virtual X server: a missing file
# prints its line, the program keeps running with its window up, and the window
# shows the lavender-to-white background.
set -euo pipefail
zerlo=$(readlink -f "$1")
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

cat >"$work/session.sh" <<'INNER'
#!/usr/bin/env bash
set -euo pipefail
zerlo=$1; work=$2
export QT_QPA_PLATFORM=xcb XDG_RUNTIME_DIR="$work/xdg"
mkdir -p -m 700 "$XDG_RUNTIME_DIR"
cd "$work"
"$zerlo" nosuch.csv >"$work/stdout.txt" 2>"$work/stderr.txt" &
pid=$!
wid=""
for _ in $(seq 1 100); do
  wid=$(xdotool search --name '^Zerlo$' 2>/dev/null | head -1 || true)
  [ -n "$wid" ] && break
  sleep 0.1
done
fail() { echo "FAIL: $*"; kill "$pid" 2>/dev/null || true; exit 1; }
[ -n "$wid" ] || fail "no window named Zerlo appeared"
sleep 0.5
kill -0 "$pid" 2>/dev/null || fail "zerlo is not running"
[ "$(cat "$work/stdout.txt")" = "Cannot open file nosuch.csv" ] || fail "standard output was: $(cat "$work/stdout.txt")"

eval "$(xdotool getwindowgeometry --shell "$wid")"   # X, Y, WIDTH, HEIGHT
import -window root "$work/shot.png"
pixel() { convert-im6.q16 "$work/shot.png" -crop "1x1+$1+$2" -depth 8 txt:- | grep -o '#[0-9A-Fa-f]\{6\}' | head -1; }
near() { # near COLOUR EXPECTED: every channel within 4
  local a=${1#\#} b=${2#\#}
  for i in 0 2 4; do
    local d=$(( 16#${a:$i:2} - 16#${b:$i:2} )); [ ${d#-} -le 4 ] || return 1
  done
}
cx=$(( X + WIDTH / 2 ))
bottom=$(pixel "$cx" $(( Y + HEIGHT - 1 )))
top=$(pixel "$cx" $(( Y + HEIGHT - 512 )))
near "$bottom" D6D3F6 || fail "bottom edge is $bottom, expected pale lavender D6D3F6"
near "$top" FFFFFF || fail "top edge of the client area is $top, expected white"
kill -0 "$pid" 2>/dev/null || fail "zerlo ended early"
kill "$pid"; wait "$pid" 2>/dev/null || true
echo "smoke: window $WIDTH x $HEIGHT, bottom $bottom, top $top"
INNER
chmod +x "$work/session.sh"
xvfb-run -a -s '-screen 0 1280x1024x24' "$work/session.sh" "$zerlo" "$work"
