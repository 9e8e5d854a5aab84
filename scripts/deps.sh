#!/usr/bin/env bash
# Installs the Debian packages Orvex needs, only when some are missing.
set -euo pipefail
PKGS=(cmake make g++ pkg-config libfftw3-dev libcgal-dev libgmp-dev libmpfr-dev
      libgtest-dev libgmock-dev libbenchmark-dev freeglut3-dev libglu1-mesa-dev
      libwxgtk3.2-dev xvfb xauth sox xdotool imagemagick tmux libembree-dev libxxhash-dev)
missing=()
for p in "${PKGS[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  echo "Installing: ${missing[*]}"
  SUDO=""
  [ "$(id -u)" -ne 0 ] && SUDO="sudo"
  export DEBIAN_FRONTEND=noninteractive
  $SUDO apt-get update -qq
  $SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
fi
