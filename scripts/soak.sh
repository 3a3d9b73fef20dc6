#!/usr/bin/env bash
# Runs the demo offscreen for 100,000 frames (or the number given) with the soak probe of the
# runtime on (ORV_SOAK: the resident memory after 1,000 frames and at the last one), steady
# and then resizing its window every 5 frames (ORV_RESIZE_EVERY), on the ordinary context so
# that the driver queues frames as it does for users; then a shorter resizing run on a GL
# debug context (ORV_SOAK=debug), which is synchronous, to count the errors the driver reports.
# Fails on a missing probe line, on a GL error, on growth of 1 MB or more after the first
# 1,000 frames, or on a run that does not end by itself with exit code 0.
#   scripts/soak.sh [frames]
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
frames=${1:-100000}
debug_frames=$(( frames < 3000 ? frames : 3000 ))
bash "$root/scripts/build.sh"
status=0
for run in steady resizing debug; do
  log=$root/build/soak-$run.log
  n=$frames
  settings=(ORV_SOAK=1)
  case $run in
    resizing) settings+=(ORV_RESIZE_EVERY=5) ;;
    debug) settings=(ORV_SOAK=debug ORV_RESIZE_EVERY=5); n=$debug_frames ;;
  esac
  start=$(date +%s)
  code=0
  (cd "$root/data" && env SDL_VIDEODRIVER=offscreen ORV_EXIT_AFTER_FRAMES="$n" "${settings[@]}" \
    "$root/build/bin/nimbrel") 2>"$log" || code=$?
  seconds=$(( $(date +%s) - start ))
  first=$(sed -n 's/^d3d9: soak: after 1000 frames: resident memory \([0-9]*\) kB.*/\1/p' "$log")
  last=$(sed -n "s/^d3d9: soak: after $n frames: resident memory \([0-9]*\) kB, \([0-9]*\) GL errors/\1 \2/p" "$log")
  if [ -z "$first" ] || [ -z "$last" ] || [ "$code" -ne 0 ]; then
    echo "soak ($run): the demo did not run $n frames with its probe lines (exit code $code); see $log" >&2
    status=1
    continue
  fi
  read -r end errors <<<"$last"
  growth=$((end - first))
  counted=""
  [ "$run" = debug ] && counted="; GL errors: ${errors}"
  echo "soak ($run): $n frames in ${seconds} s; resident memory ${first} kB after 1000 frames," \
       "${end} kB at the end (growth ${growth} kB)${counted}"
  if [ "$run" = debug ]; then
    [ "$errors" -ne 0 ] && { grep '^d3d9: soak: GL error' "$log" | head -5 >&2; status=1; }
  elif [ "$growth" -ge 1024 ]; then
    status=1
  fi
done
exit $status
