#!/usr/bin/env bash
# Installs what building, running and testing Tarvu need on Debian 12, through sudo when not root.
# With the argument "bench", also the peers the benchmarks run beside Tarvu (bench/run).
set -euo pipefail
packages=(
  build-essential cmake ninja-build pkg-config clang-14 clang-tidy-14 libfuzzer-14-dev libclang-rt-14-dev
  qt6-base-dev qt6-serialport-dev libqt6serialport6-dev libgl-dev libcups2-dev
  libgtest-dev libgmock-dev googletest libbenchmark-dev
  lrzsz poppler-utils xvfb x11-apps imagemagick xdotool desktop-file-utils
  dbus at-spi2-core python3-pyatspi
  fonts-dejavu-core fonts-liberation
)
if [ "${1:-}" = bench ]; then
  packages+=(picocom minicom python3-xmodem bsdutils)
fi
missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0
SUDO=""
[ "$(id -u)" -eq 0 ] || SUDO="sudo"
export DEBIAN_FRONTEND=noninteractive
$SUDO apt-get update -qq
$SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}"
