#!/usr/bin/env bash
# Builds the Debian package of a build tree, checks its control fields and
# contents, installs it into this system with apt-get, runs the installed
# tools on the bundled example, validates the installed launcher entry, then
# removes the package and checks that none of its files is left.
# It changes the real system, so it runs only as root (exit 77, skipped,
# otherwise) and removes the package on every way out.
# usage: package_test.sh CPACK BUILD_DIR PROJECT_VERSION EXAMPLE_CSV
set -uo pipefail
cpack=$1 build=$(readlink -f "$2") version=$3 example=$(readlink -f "$4")

if [ "$(id -u)" -ne 0 ]; then
  echo "SKIP: installing a package needs root"
  exit 77
fi
for tool in dpkg-deb dpkg-shlibdeps apt-get desktop-file-validate; do
  command -v "$tool" >/dev/null 2>&1 || { echo "FAIL: $tool not found"; exit 1; }
done
if dpkg-query -W -f='${Status}' zerlo 2>/dev/null | grep -q 'install ok installed'; then
  echo "FAIL: a zerlo package is already installed; this test does not touch it"
  exit 1
fi

work=$(mktemp -d)
installed=0
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }
apt() { env DEBIAN_FRONTEND=noninteractive apt-get -o DPkg::Lock::Timeout=900 -y -qq "$@"; }
cleanup() {
  if [ "$installed" -eq 1 ]; then
    apt purge zerlo >/dev/null 2>&1 || echo "FAIL: could not remove the zerlo package"
  fi
  rm -rf "$work"
}
trap cleanup EXIT

# Build.
if ! out=$(cd "$work" && "$cpack" --config "$build/CPackConfig.cmake" -G DEB -B "$work/pkg" 2>&1); then
  echo "FAIL: cpack: $out"
  exit 1
fi
arch=$(dpkg --print-architecture)
deb=$work/pkg/zerlo_${version}_${arch}.deb
[ -f "$deb" ] || { echo "FAIL: no $(basename "$deb") in: $(ls "$work/pkg")"; exit 1; }

# Control fields.
field() { dpkg-deb --field "$deb" "$1"; }
[ "$(field Package)" = zerlo ] || fail "Package is '$(field Package)'"
[ "$(field Version)" = "$version" ] || fail "Version is '$(field Version)'"
[ "$(field Architecture)" = "$arch" ] || fail "Architecture is '$(field Architecture)'"
grep -qE '^[^<]+ <[^>]+@[^>]+>$' <<<"$(field Maintainer)" || fail "Maintainer is '$(field Maintainer)'"
[ "$(field Description | wc -l)" -ge 2 ] || fail "Description has no long text"
# Computed from the binaries: the C and C++ run-times and the Qt libraries they link.
depends=$(field Depends)
depend_names=$(tr ',' '\n' <<<"$depends" | sed 's/^ *//; s/[ (].*//')
for lib in libc6 libstdc++6 libqt6core6 libqt6gui6 libqt6widgets6; do
  grep -qxF "$lib" <<<"$depend_names" || fail "Depends lacks $lib: $depends"
done
dpkg-deb --info "$deb" >/dev/null || fail "dpkg-deb --info failed"

# Contents: everything under /usr, the three programs, the desktop files and
# the manual pages, and nothing else.
files=$(dpkg-deb --contents "$deb" | awk '$1 !~ /^d/ {print $6}' | sed 's|^\./|/|' | sort)
expected=$(sort <<'LIST'
/usr/bin/zerlo
/usr/bin/zerlo-render
/usr/bin/zerlo-svg
/usr/share/applications/zerlo.desktop
/usr/share/icons/hicolor/scalable/apps/zerlo.svg
/usr/share/man/man1/zerlo-render.1
/usr/share/man/man1/zerlo-svg.1
/usr/share/man/man1/zerlo.1
/usr/share/metainfo/io.github.zerlo.Zerlo.metainfo.xml
/usr/share/mime/packages/zerlo.xml
LIST
)
[ "$files" = "$expected" ] || fail "contents differ: $(diff <(echo "$expected") <(echo "$files") | grep '^[<>]' | tr '\n' ' ')"
[ "$failures" -eq 0 ] || { echo "package test: $failures failures"; exit 1; }

# Install, with the dependencies apt resolves.
installed=1
if ! out=$(apt install --no-install-recommends "$deb" 2>&1); then
  echo "FAIL: apt-get install: $out"
  exit 1
fi
dpkg-query -W -f='${Status}' zerlo 2>/dev/null | grep -q 'install ok installed' || fail "zerlo is not installed"

# The installed tools on the bundled example, from the system's PATH.
mkdir "$work/out"
(cd "$work/out" && /usr/bin/zerlo-svg "$example" rlc.svg >/dev/null 2>&1) || fail "installed zerlo-svg failed"
[ "$(ls "$work/out" | grep -c '^rlc-[0-3]-.*\.svg$')" -eq 4 ] || fail "installed zerlo-svg wrote: $(ls "$work/out")"
/usr/bin/zerlo-render "$example" "$work/out/rlc.png" >/dev/null 2>&1 || fail "installed zerlo-render (PNG) failed"
[ "$(head -c 8 "$work/out/rlc.png" | od -An -tx1 | tr -d ' \n')" = 89504e470d0a1a0a ] || fail "no PNG written"
/usr/bin/zerlo-render -b "$example" "$work/out/rlc.pdf" >/dev/null 2>&1 || fail "installed zerlo-render (PDF) failed"
[ "$(head -c 5 "$work/out/rlc.pdf")" = "%PDF-" ] || fail "no PDF written"
man -w zerlo-render >/dev/null 2>&1 || ! command -v man >/dev/null || fail "man does not find zerlo-render(1)"

out=$(desktop-file-validate /usr/share/applications/zerlo.desktop 2>&1) || fail "desktop-file-validate: $out"
[ -z "$out" ] || fail "desktop-file-validate printed: $out"

# Remove, and nothing of the package may be left.
if ! out=$(apt purge zerlo 2>&1); then
  fail "apt-get purge: $out"
else
  installed=0
fi
dpkg-query -W -f='${Status}' zerlo 2>/dev/null | grep -q 'install ok installed' && fail "zerlo is still installed"
while read -r f; do
  [ ! -e "$f" ] || fail "$f is left after removal"
done <<<"$expected"

if [ "$failures" -ne 0 ]; then
  echo "package test: $failures failures"
  exit 1
fi
echo "package test: built, checked, installed, run and removed"
