#!/usr/bin/env bash
# Takes the README screenshots of the real program on a virtual X server: the
# bundled example in the white scheme, in the black scheme with the pointer on
# a trace (the read-out box), and at scale factor 2.
# Usage: readme_screenshots.sh ZERLO EXAMPLE_CSV OUTPUT_DIR
set -euo pipefail
zerlo=$(readlink -f "$1")
example=$(readlink -f "$2")
out=$(readlink -f "$3")
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

cat >"$work/session.sh" <<'EOF'
#!/usr/bin/env bash
# session.sh ZERLO EXAMPLE OUT NAME SCALE [ARGS...]: one window, one screenshot.
set -euo pipefail
zerlo=$1 example=$2 out=$3 name=$4 scale=$5
shift 5
export QT_QPA_PLATFORM=xcb XDG_RUNTIME_DIR=$(mktemp -d) QT_SCALE_FACTOR=$scale
"$zerlo" "$@" "$example" & pid=$!
wid=
for _ in $(seq 1 100); do
  wid=$(xdotool search --name '^Zerlo' 2>/dev/null | head -1 || true)
  [ -n "$wid" ] && break
  sleep 0.1
done
[ -n "$wid" ] || { echo "no window"; exit 1; }
sleep 1
eval "$(xdotool getwindowgeometry --shell "$wid")"
if [ "$name" = screenshot-black ]; then
  # The pointer on the V(out) trace of the lower left graph, after its step
  # down: the first pixel of the trace's colour (light salmon) down column 219.
  import -window root "$out/.probe.png"
  y=$(convert-im6.q16 "$out/.probe.png" -crop 1x230+219+290 +repage txt:- \
        | awk -F'[,:]' '/#FFA07A/ && !y { y = $2 + 290 } END { if (y) print y }')
  rm -f "$out/.probe.png"
  [ -n "$y" ] || { echo "no V(out) trace in column 219"; exit 1; }
  echo "pointer at 219,$y"
  xdotool mousemove 219 $((y - 8))
  sleep 0.3
  xdotool mousemove 219 "$y"
  sleep 1
fi
import -window root -crop "${WIDTH}x${HEIGHT}+${X}+${Y}" "$out/$name.png"
xdotool key --window "$wid" ctrl+q || true
sleep 0.5
kill "$pid" 2>/dev/null || true
wait "$pid" 2>/dev/null || true
EOF
chmod +x "$work/session.sh"

shoot() {
  xvfb-run -a -s '-screen 0 1600x1200x24' "$work/session.sh" "$zerlo" "$example" "$out" "$@"
}
shoot screenshot 1
shoot screenshot-black 1 -b
shoot screenshot-scale2 2
