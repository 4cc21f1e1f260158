#!/usr/bin/env bash
# Installs a built tree into a scratch prefix and checks what a desktop gets:
# the program and its two batch tools, a launcher entry that validates, an icon, AppStream metadata,
# the .dat MIME type and three manual pages that format without a warning, and
# that these files name each other consistently.
# usage: install_test.sh CMAKE BUILD_DIR PROJECT_VERSION
set -uo pipefail
cmake=$1 build=$2 version=$3

prefix=$(mktemp -d)
trap 'rm -rf "$prefix"' EXIT
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }
# Runs a checker that must succeed and print nothing on either stream.
silent() {
  local what=$1 out
  shift
  if ! out=$("$@" 2>&1); then fail "$what failed: $out"; elif [ -n "$out" ]; then fail "$what printed: $out"; fi
}
need() { command -v "$1" >/dev/null 2>&1 || { echo "FAIL: $1 not found (package $2)"; exit 1; }; }
need desktop-file-validate desktop-file-utils
need update-desktop-database desktop-file-utils
need update-mime-database shared-mime-info
need xmllint libxml2-utils

if ! out=$("$cmake" --install "$build" --prefix "$prefix" 2>&1); then
  echo "FAIL: cmake --install: $out"
  exit 1
fi

share=$prefix/share
desktop=$share/applications/zerlo.desktop
icon=$share/icons/hicolor/scalable/apps/zerlo.svg
metainfo=$share/metainfo/io.github.zerlo.Zerlo.metainfo.xml
mime=$share/mime/packages/zerlo.xml
man1=$share/man/man1

for f in "$prefix/bin/zerlo" "$prefix/bin/zerlo-svg" "$prefix/bin/zerlo-render"; do
  [ -f "$f" ] && [ -x "$f" ] || fail "$f is not an installed executable"
done
for f in "$desktop" "$icon" "$metainfo" "$mime" "$man1/zerlo.1" "$man1/zerlo-svg.1" "$man1/zerlo-render.1"; do
  [ -f "$f" ] || fail "$f is not installed"
done
[ "$failures" -eq 0 ] || exit 1

# Launcher entry: valid, and every name in it resolves to an installed file.
silent desktop-file-validate desktop-file-validate "$desktop"
key() { sed -n "s/^$1=//p" "$desktop"; }
[ "$(key Exec)" = "zerlo %f" ] || fail "Exec is '$(key Exec)'"
[ -x "$prefix/bin/$(key Exec | cut -d' ' -f1)" ] || fail "Exec names no installed program"
[ -f "$share/icons/hicolor/scalable/apps/$(key Icon).svg" ] || fail "Icon '$(key Icon)' has no installed icon"
[ "$(key Terminal)" = false ] || fail "Terminal is not false"
desktop_types=$(key MimeType | tr ';' '\n' | sed '/^$/d' | sort)
grep -qx text/csv <<<"$desktop_types" || fail "MimeType lacks text/csv"
silent update-desktop-database update-desktop-database "$share/applications"
for t in $desktop_types; do
  grep -qx "$t=zerlo.desktop;" "$share/applications/mimeinfo.cache" || fail "$t does not open with zerlo.desktop"
done

# Icon: well-formed SVG.
silent "xmllint (icon)" xmllint --noout "$icon"
[ "$(xmllint --xpath 'namespace-uri(/*)' "$icon")" = http://www.w3.org/2000/svg ] || fail "the icon's root is not an SVG element"

# MIME package: compiles, maps *.dat to a text type, and the launcher offers that type.
silent "xmllint (mime)" xmllint --noout "$mime"
mimedb=$(mktemp -d -p "$prefix")
mkdir -p "$mimedb/packages" && cp "$mime" "$mimedb/packages/"
update-mime-database "$mimedb" >/dev/null 2>&1 || fail "update-mime-database rejected $mime"
dat_type=$(sed -n 's/^[0-9]*:\([^:]*\):\*\.dat$/\1/p' "$mimedb/globs2")
[ -n "$dat_type" ] || fail "no type claims *.dat"
grep -qx "$dat_type text/plain" "$mimedb/subclasses" || fail "$dat_type is not a kind of text/plain"
grep -qx "$dat_type" <<<"$desktop_types" || fail "the launcher does not offer $dat_type"

# AppStream metadata: valid, and naming the launcher, programs, types and version installed here.
if command -v appstreamcli >/dev/null 2>&1; then
  out=$(appstreamcli validate --no-net "$metainfo" 2>&1) || fail "appstreamcli validate: $out"
else
  silent "xmllint (metainfo)" xmllint --noout "$metainfo"
fi
xp() { xmllint --xpath "$1" "$metainfo" 2>/dev/null; }
[ "$(xp 'string(/component/id)').metainfo.xml" = "$(basename "$metainfo")" ] || fail "the metainfo file is not named after its id"
[ "$(xp 'string(/component/launchable[@type="desktop-id"])')" = zerlo.desktop ] || fail "the metainfo does not launch zerlo.desktop"
[ "$(xp 'string(/component/releases/release[1]/@version)')" = "$version" ] || fail "the newest release is not $version"
for b in $(xp '/component/provides/binary/text()'); do
  [ -x "$prefix/bin/$b" ] || fail "the metainfo provides $b, which is not installed"
done
[ "$(xp '/component/provides/mediatype/text()' | sort)" = "$desktop_types" ] || fail "the metainfo and the launcher name different types"

# Manual pages: no formatter warning, the project's version, and every tool option documented.
for page in zerlo zerlo-svg zerlo-render; do
  file=$man1/$page.1
  if command -v man >/dev/null 2>&1; then
    out=$(LC_ALL=C.UTF-8 MANWIDTH=80 man --warnings -l "$file" 2>&1 >/dev/null)
    [ -z "$out" ] || fail "man --warnings $page.1: $out"
  fi
  if command -v groff >/dev/null 2>&1; then
    silent "groff -man -ww $page.1" groff -man -ww -z "$file"
  fi
  grep -q "^\.TH .* \"Zerlo $version\"" "$file" || fail "$page.1 is not for version $version"
done
command -v man >/dev/null 2>&1 || command -v groff >/dev/null 2>&1 || fail "neither man nor groff found (man-db, groff-base)"

# The installed batch tools run from their new place; zerlo-svg writes valid SVG.
for tool in zerlo-svg zerlo-render; do
  help=$("$prefix/bin/$tool" --help) || fail "installed $tool --help failed"
  for opt in $(grep -oE '^  --?[a-z]+' <<<"$help"); do
    grep -qF -- "${opt//-/\\-}" "$man1/$tool.1" || fail "$tool.1 does not document $opt"
  done
done
out=$(mktemp -d -p "$prefix")
"$prefix/bin/zerlo-svg" "$ZERLO_TEST_DATA/three_vectors.csv" "$out/t.svg" >/dev/null 2>&1 || fail "installed zerlo-svg failed"
svgs=("$out"/t-*.svg)
[ -f "${svgs[0]}" ] || fail "installed zerlo-svg wrote no file"
for s in "${svgs[@]}"; do [ -f "$s" ] && silent "xmllint $(basename "$s")" xmllint --noout "$s"; done
"$prefix/bin/zerlo-render" "$ZERLO_TEST_DATA/three_vectors.csv" "$out/t.png" >/dev/null 2>&1 || fail "installed zerlo-render failed"
[ "$(head -c 8 "$out/t.png" | od -An -tx1 | tr -d ' \n')" = 89504e470d0a1a0a ] || fail "installed zerlo-render wrote no PNG"

if [ "$failures" -ne 0 ]; then
  echo "install test: $failures failures"
  exit 1
fi
echo "install test: every installed file checked"
