#!/usr/bin/env bash
# Builds the tree with AddressSanitizer and UndefinedBehaviorSanitizer into build-asan/ and runs
# every test there, then the demo in a real window under Xvfb (scripts/display.sh). Any report
# fails the run; leaks inside system libraries (Mesa, D-Bus) are suppressed by
# tests/sanitizers/lsan.supp, which names each library and why.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
bash "$root/scripts/build.sh" build-asan -DORV_SANITIZE=ON

# SDL unloads the EGL library when its video driver stops, and Mesa's driver goes with it: what
# Mesa still held in its globals then looks leaked, in a module LeakSanitizer can no longer name.
# Loading Mesa's EGL front end and its driver at start-up keeps them (and their globals) in place.
preload=()
libdir=/usr/lib/$(gcc -print-multiarch 2>/dev/null || echo x86_64-linux-gnu)
for lib in "$libdir/libEGL_mesa.so.0" "$libdir/dri/swrast_dri.so"; do
  [ -e "$lib" ] && preload+=("$lib")
done
if [ ${#preload[@]} -gt 0 ]; then
  export LD_PRELOAD=$(IFS=:; echo "${preload[*]}")${LD_PRELOAD:+:$LD_PRELOAD}
fi

export ASAN_OPTIONS=halt_on_error=1:abort_on_error=0:detect_leaks=1:strict_string_checks=1:detect_stack_use_after_return=1:check_initialization_order=1:verify_asan_link_order=0
export LSAN_OPTIONS=suppressions=$root/tests/sanitizers/lsan.supp:print_suppressions=0
export UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1
ctest --test-dir "$root/build-asan" --output-on-failure -j "$(nproc)" --timeout 600
bash "$root/scripts/display.sh" "$root/build-asan"
