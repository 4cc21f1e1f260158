#!/usr/bin/env bash
# Installs the Debian packages Zerlo needs to build, test and run, when any is missing.
# Sourced by run.sh and test.sh; works as root or through sudo.
set -euo pipefail

ZERLO_PACKAGES=(
  cmake ninja-build g++ qt6-base-dev libxkbcommon-dev libbenchmark-dev
  xvfb xauth xdotool x11-apps imagemagick libxml2-utils locales
  clang libclang-rt-14-dev
  desktop-file-utils shared-mime-info appstream man-db groff-base
  poppler-utils dpkg-dev
)

zerlo_as_root() {
  if [ "$(id -u)" -eq 0 ]; then "$@"
  elif command -v sudo >/dev/null 2>&1; then sudo "$@"
  else echo "Need root (or sudo) to run: $*" >&2; return 1
  fi
}

zerlo_install_deps() {
  local missing=()
  for p in "${ZERLO_PACKAGES[@]}"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
  done
  if [ ${#missing[@]} -gt 0 ]; then
    echo "Installing: ${missing[*]}"
    zerlo_as_root env DEBIAN_FRONTEND=noninteractive apt-get update -qq
    zerlo_as_root env DEBIAN_FRONTEND=noninteractive apt-get -o DPkg::Lock::Timeout=900 \
      install -y -qq --no-install-recommends "${missing[@]}"
  fi
  # A comma-decimal locale, to prove numbers keep their point under it.
  if ! locale -a 2>/dev/null | grep -qi '^de_DE\.utf-\?8$'; then
    if [ -f /etc/locale.gen ]; then
      zerlo_as_root sed -i 's/^# *de_DE.UTF-8 UTF-8/de_DE.UTF-8 UTF-8/' /etc/locale.gen || true
      zerlo_as_root locale-gen >/dev/null 2>&1 || echo "note: could not generate de_DE.UTF-8" >&2
    fi
  fi
}
