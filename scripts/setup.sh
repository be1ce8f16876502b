#!/usr/bin/env bash
# Installs every Debian package Inkfall needs to build, test and play. Safe to run again:
# it does nothing when everything is already there.
set -euo pipefail

packages=(
  build-essential cmake pkg-config ccache clang
  libbox2d-dev libsdl2-dev libsdl2-ttf-dev libsdl2-image-dev librsvg2-common
  libopenal-dev libsqlite3-dev nlohmann-json3-dev
  libgtest-dev libgmock-dev googletest libbenchmark-dev
  fonts-dejavu-core xvfb xauth xdotool clang-format appstream
)

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done
if [ ${#missing[@]} -eq 0 ]; then
  exit 0
fi

sudo=""
if [ "$(id -u)" -ne 0 ]; then sudo="sudo"; fi
echo "setup: installing ${missing[*]}"
$sudo apt-get update -qq
DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq --no-install-recommends "${missing[@]}"
