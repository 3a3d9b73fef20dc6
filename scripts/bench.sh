#!/usr/bin/env bash
# Builds, then runs every benchmark and prints one table in Markdown: the frame rate of the
# demo beside the direct-OpenGL ceiling at each back-buffer size and torus grid, offscreen
# and then in a window (on the display there is, else on an Xvfb started for the run, else
# not at all), the GL calls of a frame, start-up, memory and heap allocations, the
# compiler, and the instructions our own code spends per frame under callgrind, split by
# library. Takes a few minutes.
#
#   scripts/bench.sh [runs] [frames] [cores]   (defaults: 9 runs of 2000 frames per variant, every core)
#
# `cores`, a list for taskset such as 0,1, runs every benchmark on those cores alone.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
runs=${1:-9}
frames=${2:-2000}
cores=${3:-}
load_before=$(cut -d' ' -f1-3 /proc/loadavg)
callgrind_frames=50
bash "$root/scripts/build.sh" >/dev/null
bin="$root/build/bin"
out="$root/build/bench-results${cores:+-cores-${cores//,/-}}"
mkdir -p "$out"
pinned=()
[ -n "$cores" ] && pinned=(taskset -c "$cores")

# Offscreen: no display, whatever the caller has.
offscreen() { env -u DISPLAY -u WAYLAND_DISPLAY SDL_VIDEODRIVER=offscreen "${pinned[@]}" "$@"; }

# In a window: the caller's display, or an Xvfb of our own, wide enough for the demo's
# window and the ceiling's side by side at the largest size.
display=${DISPLAY:-}
xvfb_pid=
if [ -z "$display" ] && [ -z "${WAYLAND_DISPLAY:-}" ] && command -v Xvfb >/dev/null; then
  rm -f "$out/xvfb.display"
  Xvfb -displayfd 3 -screen 0 3600x1400x24 -nolisten tcp 3>"$out/xvfb.display" 2>/dev/null &
  xvfb_pid=$!
  trap 'kill "$xvfb_pid" 2>/dev/null || true' EXIT
  for _ in $(seq 100); do
    [ -s "$out/xvfb.display" ] && break
    sleep 0.1
  done
  [ -s "$out/xvfb.display" ] && display=":$(head -n1 "$out/xvfb.display")"
fi
windowed() { env -u SDL_VIDEODRIVER DISPLAY="$display" "${pinned[@]}" "$@"; }
have_window=0
[ -n "$display" ] || [ -n "${WAYLAND_DISPLAY:-}" ] && have_window=1

offscreen "$bin/nimbrel-bench" --table --runs "$runs" --frames "$frames" >"$out/table.txt"
offscreen "$bin/nimbrel-bench" --runs "$runs" --frames "$frames" >"$out/default.txt"
offscreen "$bin/nimbrel-bench" --startup 5 >"$out/startup.txt"
if [ "$have_window" = 1 ]; then
  windowed "$bin/nimbrel-bench" --table --runs "$runs" --frames "$frames" >"$out/table-window.txt"
  windowed "$bin/nimbrel-bench" --runs "$runs" --frames "$frames" >"$out/default-window.txt"
fi
"${pinned[@]}" "$bin/compiler-bench" --benchmark_format=csv 2>/dev/null >"$out/compiler.csv"

# Our code's own instructions per frame: the demo alone, instrumented for its frames only.
# Self cost of every function of the bench binary, by the folder of its source file.
have_callgrind=0
if command -v valgrind >/dev/null && command -v callgrind_annotate >/dev/null; then
  offscreen valgrind --tool=callgrind --instr-atstart=no --callgrind-out-file="$out/callgrind.out" \
    "$bin/nimbrel-bench" --callgrind "$callgrind_frames" --size 392x280 >"$out/callgrind.txt" 2>/dev/null
  callgrind_annotate --inclusive=no --threshold=100 "$out/callgrind.out" 2>/dev/null |
    awk -v frames="$callgrind_frames" -v root="$root" '
      /\[.*nimbrel-bench\]$/ {
        n = $1; gsub(",", "", n)
        rest = $0; sub(/^[^)]*\) +/, "", rest)
        if (index(rest, root "/") == 1) rest = substr(rest, length(root) + 2)
        c = "other"
        if (rest ~ /^platform\/win32\//) c = "win32"
        else if (rest ~ /^platform\/d3d9\//) c = "d3d9"
        else if (rest ~ /^platform\/d3dx9\//) c = "d3dx9"
        else if (rest ~ /^platform\/journal\//) c = "journal"
        else if (rest ~ /^platform\/(sm2|hlsl)\//) c = "sm2, hlsl"
        else if (rest ~ /^(app|render|scene|overlay)\//) c = "demo"
        else if (rest ~ /^bench\//) c = "bench"
        s[c] += n
      }
      END { for (k in s) printf "%s\t%.0f\n", k, s[k] / frames }' >"$out/instructions.tsv"
  have_callgrind=1
fi

# The rest of the first line of a file that starts with the given text.
line() {
  local l
  l=$(grep -m1 -F -- "$1" "$2" || true)
  echo "${l#*"$1"}"
}
per_frame() { awk -F'\t' -v k="$1" '$1 == k { v = $2 } END { print v + 0 }' "$out/instructions.tsv"; }
compile_us() { awk -F, -v k="\"CompileFile/$1\"" '$1 == k { printf "%.0f", $3 }' "$out/compiler.csv"; }

echo "Machine: $(nproc) cores${cores:+ (run on cores $cores alone)}, $(grep -m1 'model name' /proc/cpuinfo | sed 's/.*: //'), $(date -u +%Y-%m-%d), load average $load_before before the run and $(cut -d' ' -f1-3 /proc/loadavg) after"
echo
echo "Frame rate, median of $runs runs after a warm-up, the demo and the ceiling alternating in blocks of 100 frames (a run of a slow variant is cut to about 2 s), offscreen:"
echo
grep '^|' "$out/table.txt"
echo
if [ "$have_window" = 1 ]; then
  echo "In a window (${display:-Wayland}):"
  echo
  grep '^|' "$out/table-window.txt"
else
  echo "In a window: not measured (no display, and no Xvfb to start)."
fi
echo
echo "| measure | result |"
echo "|---|---|"
echo "| demo/ceiling at 784 × 561 (median of the runs) | $(line 'demo/ceiling = ' "$out/default.txt") offscreen$([ "$have_window" = 1 ] && echo ", $(line 'demo/ceiling = ' "$out/default-window.txt") in a window") |"
echo "| GL calls per demo frame | $(line 'GL calls per demo frame: ' "$out/default.txt") |"
echo "| GL calls per ceiling frame | $(line 'GL calls per ceiling frame: ' "$out/default.txt") |"
echo "| demo frame time p50 / p99 | $(grep -m1 '^demo    ' "$out/default.txt" | sed 's/.*frame p50 \([0-9.]*\) ms, p99 \([0-9.]*\) ms.*/\1 ms \/ \2 ms/') |"
echo "| start-up to the first frame, first in the process | $(line 'demo start-up to the first frame: ' "$out/default.txt") |"
echo "| start-up stages, first in the process (ms) | $(line 'demo start-up (ms): ' "$out/default.txt") |"
echo "| start-up stages, median of 5 later start-ups (ms) | $(line 'demo start-up (ms): ' "$out/startup.txt") |"
echo "| ceiling start-up (ms) | $(line 'ceiling start-up (ms): ' "$out/default.txt") |"
echo "| HLSL compilation, vs_pass / ps_pass / vs_torus / ps_torus | $(compile_us vs_pass) / $(compile_us ps_pass) / $(compile_us vs_torus) / $(compile_us ps_torus) µs |"
echo "| whole start-up on an existing GL context | $(awk -F, '$1 ~ /StartupWithoutContext/ { printf "%.1f ms", $3 }' "$out/compiler.csv") |"
echo "| peak resident memory | offscreen, $(line 'peak resident memory after ' "$out/default.txt")$([ "$have_window" = 1 ] && echo "; in a window, $(line 'peak resident memory after ' "$out/default-window.txt")") |"
echo "| heap allocations per frame | $(line 'heap allocations per demo frame: ' "$out/default.txt") |"
if [ "$have_callgrind" = 1 ]; then
  total=$(awk -F'\t' '$1 != "bench" && $1 != "other" { t += $2 } END { print t }' "$out/instructions.tsv")
  echo "| our instructions per frame (callgrind, $callgrind_frames frames) | $total: win32 $(per_frame win32), d3d9 $(per_frame d3d9), d3dx9 $(per_frame d3dx9), journal $(per_frame journal), demo $(per_frame demo); inlined library code $(per_frame other) |"
  echo "| heap allocations in the callgrind frames | $(line 'heap allocations in those frames: ' "$out/callgrind.txt") |"
fi
echo
echo "demo/ceiling = $(line 'demo/ceiling = ' "$out/default.txt")"
[ "$have_window" = 1 ] && echo "demo/ceiling in a window = $(line 'demo/ceiling = ' "$out/default-window.txt")"
exit 0
