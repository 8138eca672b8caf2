#!/usr/bin/env bash
# Installs every Debian package that the build, the tests and the benchmarks need.
# Non-interactive and idempotent: packages already present are left alone.
set -euo pipefail

packages=(
  build-essential cmake ninja-build pkg-config
  libgtest-dev libgmock-dev libbenchmark-dev
  juce-modules-source
  libcairo2-dev libx11-dev libxtst-dev fonts-dejavu-core
  xvfb xauth x11-apps
  # The JUCE-based test host: what juce_graphics and juce_gui_basics compile against.
  libfreetype-dev zlib1g-dev libpng-dev libjpeg-dev
  libxext-dev libxinerama-dev libxrandr-dev libxcursor-dev
)

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then
    missing+=("$p")
  fi
done

if [ ${#missing[@]} -eq 0 ]; then
  exit 0
fi

sudo=""
if [ "$(id -u)" -ne 0 ]; then sudo="sudo"; fi
export DEBIAN_FRONTEND=noninteractive
$sudo apt-get update -q
$sudo apt-get install -y -q --no-install-recommends "${missing[@]}"
