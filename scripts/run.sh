#!/usr/bin/env bash
# Installs what is missing, builds, and runs the demo with data/ as its working directory:
# in a window where a display exists, otherwise offscreen for 300 frames with a screenshot.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
bash "$root/scripts/setup.sh"
bash "$root/scripts/build.sh"
cd "$root/data"
if [ -n "${DISPLAY:-}" ] || [ -n "${WAYLAND_DISPLAY:-}" ]; then
  exec "$root/build/bin/nimbrel"
fi
shot="$root/build/screenshot.png"
rm -f "$shot"
ORV_EXIT_AFTER_FRAMES=${ORV_EXIT_AFTER_FRAMES:-300} ORV_SCREENSHOT="$shot" "$root/build/bin/nimbrel"
if [ -f "$shot" ]; then
  echo "screenshot: $shot"
else
  echo "no screenshot was written" >&2
  exit 1
fi
