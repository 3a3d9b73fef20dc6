#!/usr/bin/env bash
# Runs the demo offscreen for 100,000 frames (or the number given) with the soak probes of
# the runtime on (ORV_SOAK: a GL debug context whose errors are counted, and the resident
# memory after 1,000 frames and at the last one), then again resizing its window every 5
# frames (ORV_RESIZE_EVERY). Reports both runs' figures; fails on a GL error, on growth of
# 1 MB or more, or on a run that does not end by itself with exit code 0.
#   scripts/soak.sh [frames]
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
frames=${1:-100000}
bash "$root/scripts/build.sh"
status=0
for run in steady resizing; do
  log=$root/build/soak-$run.log
  extra=()
  [ "$run" = resizing ] && extra=(ORV_RESIZE_EVERY=5)
  start=$(date +%s)
  code=0
  (cd "$root/data" && env SDL_VIDEODRIVER=offscreen ORV_SOAK=1 ORV_EXIT_AFTER_FRAMES="$frames" "${extra[@]}" \
    "$root/build/bin/nimbrel") 2>"$log" || code=$?
  seconds=$(( $(date +%s) - start ))
  first=$(sed -n 's/^d3d9: soak: after 1000 frames: resident memory \([0-9]*\) kB.*/\1/p' "$log")
  last=$(sed -n "s/^d3d9: soak: after $frames frames: resident memory \([0-9]*\) kB, \([0-9]*\) GL errors/\1 \2/p" "$log")
  if [ -z "$first" ] || [ -z "$last" ] || [ "$code" -ne 0 ]; then
    echo "soak ($run): the demo did not run $frames frames (exit code $code); see $log" >&2
    status=1
    continue
  fi
  read -r end errors <<<"$last"
  growth=$((end - first))
  echo "soak ($run): $frames frames in ${seconds} s; resident memory ${first} kB after 1000 frames," \
       "${end} kB at the end (growth ${growth} kB); GL errors: ${errors}"
  if [ "$growth" -ge 1024 ] || [ "$errors" -ne 0 ]; then status=1; fi
done
exit $status
