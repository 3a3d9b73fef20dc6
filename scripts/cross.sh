#!/usr/bin/env bash
# Cross-builds the demo for Windows with mingw-w64 into build-windows/ (or the folder given
# as $1): bin/Nimbrel.exe with the files of data/ beside it. Fails on any warning.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
dir=${1:-$root/build-windows}
cmake -S "$root/windows" -B "$dir" -G Ninja -DCMAKE_TOOLCHAIN_FILE="$root/cmake/mingw-w64.cmake" >/dev/null
cmake --build "$dir"
if [ -d "$root/data" ]; then
  mkdir -p "$dir/bin"
  cp -R "$root/data/." "$dir/bin/"
fi
