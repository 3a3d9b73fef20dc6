#!/usr/bin/env bash
# Runs the demo in a real window on a private X server (Xvfb, on a display it picks free),
# from the build folder given (build/ by default), twice:
#   close    the window manager's close message (WM_DELETE_WINDOW) ends it;
#   destroy  another X client destroys its window, which the demo must take as the window's
#            destruction: its WM_DESTROY releases everything and it ends as usual.
# Each run must exit with 0, release everything and write nothing to standard error (so no
# sanitizer report, no X error). sanitize.sh runs this in its ASan build.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=$(cd "${1:-$root/build}" && pwd)
for tool in "$build/bin/nimbrel" "$build/bin/orv-xwindow"; do
  [ -x "$tool" ] || { echo "display: $tool is missing; build the tree first" >&2; exit 1; }
done
command -v Xvfb >/dev/null || { echo "display: Xvfb is missing; scripts/setup.sh installs it" >&2; exit 1; }

work=$(mktemp -d)
xvfb_pid=
cleanup() {
  [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null && wait "$xvfb_pid" 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT

# Xvfb writes the number of the display it took once it listens there.
mkfifo "$work/displayfd"
env -u LD_PRELOAD Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp 3>"$work/displayfd" 2>"$work/xvfb.log" &
xvfb_pid=$!
read -r -t 20 number <"$work/displayfd" || { echo "display: Xvfb did not start:" >&2; cat "$work/xvfb.log" >&2; exit 1; }
export DISPLAY=":$number"
unset SDL_VIDEODRIVER WAYLAND_DISPLAY ORV_EXIT_AFTER_FRAMES ORV_FAULTS ORV_SOAK ORV_RESIZE_EVERY

failed=0
run() {
  local action=$1
  local dir="$work/$action"
  mkdir "$dir"
  cp "$root"/data/*.cg "$root"/data/*.bmp "$dir"/
  (
    cd "$dir"
    code=0
    ORV_TRACE=trace.txt timeout 120 "$build/bin/nimbrel" >/dev/null 2>stderr.txt || code=$?
    echo "$code" >rc
  ) &
  local demo=$!
  "$build/bin/orv-xwindow" "$action" "Orvantis" 60 || true
  wait "$demo" || true
  local rc presents
  rc=$(cat "$dir/rc")
  presents=$(grep -c '^IDirect3DDevice9::Present(' "$dir/trace.txt" || true)
  local problems=()
  [ "$rc" = 0 ] || problems+=("exit code $rc")
  [ -s "$dir/stderr.txt" ] && problems+=("standard error was not empty")
  [ "$presents" -gt 0 ] || problems+=("no frame was presented")
  grep -q '^IDirect3D9::Release(#[0-9]*) -> 0' "$dir/trace.txt" || problems+=("the Direct3D object was not released")
  grep -q '^PostQuitMessage(0)' "$dir/trace.txt" || problems+=("no PostQuitMessage(0)")
  if [ "$action" = close ]; then
    grep -q '^DispatchMessageA({#[0-9]*, 16, ' "$dir/trace.txt" || problems+=("no WM_CLOSE reached the window")
  else
    grep -q '^DispatchMessageA({#[0-9]*, 16, ' "$dir/trace.txt" && problems+=("a WM_CLOSE came, as if closed")
  fi
  if [ ${#problems[@]} -eq 0 ]; then
    echo "display: $action: exit 0 after $presents frames, everything released, nothing on standard error"
  else
    failed=1
    echo "display: $action FAILED: $(IFS=';'; echo "${problems[*]}")" >&2
    head -c 20000 "$dir/stderr.txt" >&2
  fi
}
run close
run destroy
exit $failed
