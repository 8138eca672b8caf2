#!/usr/bin/env bash
# Builds the plug-in and installs it for hosts: the VST 3 bundle in ~/.vst3 and
# the same library for VST 2.4 hosts in ~/.vst. Installs what it needs first.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
bash "$root/scripts/install-deps.sh"

build="$root/build-release"
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release \
  -DFERROVANE_BUILD_TESTS=OFF -DFERROVANE_BUILD_BENCH=OFF >/dev/null
cmake --build "$build" --target Ferrovane

mkdir -p "$HOME/.vst3" "$HOME/.vst"
rm -rf "$HOME/.vst3/Ferrovane.vst3"
cp -R "$build/Ferrovane.vst3" "$HOME/.vst3/Ferrovane.vst3"
# VST 2.4 hosts get a link into the bundle: one library file serves both kinds of
# host. The library finds its bundle through the link, and carries its bitmaps as
# well, so a copy of it alone in any folder also works.
ln -sfn "$HOME/.vst3/Ferrovane.vst3/Contents/x86_64-linux/Ferrovane.so" "$HOME/.vst/Ferrovane.so"
echo "Installed $HOME/.vst3/Ferrovane.vst3 and $HOME/.vst/Ferrovane.so"
