#!/usr/bin/env bash
# Installs the Debian packages that the build, the demo and the tests need, only those missing.
set -euo pipefail

packages=(
  cmake ninja-build g++ pkg-config
  libsdl2-dev libepoxy-dev libgl1-mesa-dri libegl-mesa0 libegl1 libgles2
  libfreetype-dev libfontconfig-dev fonts-liberation2 xfonts-base
  libstb-dev libgtest-dev googletest libbenchmark-dev valgrind xvfb
  g++-mingw-w64-x86-64
  clang libclang-rt-dev
  xvfb libx11-dev
)

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done
[ ${#missing[@]} -eq 0 ] && exit 0

if [ "$(id -u)" -ne 0 ]; then
  echo "These packages are missing. Install them with:"
  echo "  sudo apt-get install -y ${missing[*]}"
  exit 1
fi
# apt's output is long: it goes to a log, and only a failure shows its end.
log=$(cd "$(dirname "$0")/.." && pwd)/build/setup.log
mkdir -p "$(dirname "$log")"
echo "Installing ${missing[*]} (apt's output: $log)"
export DEBIAN_FRONTEND=noninteractive
if ! { apt-get update -qq && apt-get install -y -qq --no-install-recommends "${missing[@]}"; } >"$log" 2>&1; then
  tail -n 20 "$log" >&2
  echo "The installation failed; apt's whole output is in $log" >&2
  exit 1
fi
