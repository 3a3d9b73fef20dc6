#!/usr/bin/env bash
# Builds the libFuzzer targets of fuzz/ with clang into build-fuzz/ and runs each of them for
# the given number of seconds (30 by default), all at once. A target starts from its seed
# corpus fuzz/corpus/<target>/ (regression inputs included) and keeps what it finds in
# build-fuzz/corpus/<target>/; a crash, a leak, an input slower than 10 s or one using more
# than 2 GB fails the run and is written to build-fuzz/findings/.
#   scripts/fuzz.sh [seconds] [target...]
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
seconds=${1:-30}
shift || true
build=$root/build-fuzz
cmake -S "$root" -B "$build" -G Ninja -DORV_FUZZ=ON -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ >/dev/null
cmake --build "$build" --target fuzz_all

targets=("$@")
if [ ${#targets[@]} -eq 0 ]; then
  for dir in "$root"/fuzz/corpus/*/; do targets+=("$(basename "$dir")"); done
fi

# The same Mesa libraries are loaded up front as in the sanitizer run, for the targets that
# draw (see scripts/sanitize.sh).
libdir=/usr/lib/$(gcc -print-multiarch 2>/dev/null || echo x86_64-linux-gnu)
preload=()
for lib in "$libdir/libEGL_mesa.so.0" "$libdir/dri/swrast_dri.so"; do
  [ -e "$lib" ] && preload+=("$lib")
done
export ASAN_OPTIONS=detect_leaks=1:verify_asan_link_order=0
export LSAN_OPTIONS=suppressions=$root/tests/sanitizers/lsan.supp:print_suppressions=0
export UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1
export SDL_AUDIODRIVER=dummy

mkdir -p "$build/findings" "$build/logs"
pids=()
for t in "${targets[@]}"; do
  mkdir -p "$build/corpus/$t"
  (
    cd "$build/corpus/$t"
    LD_PRELOAD=$(IFS=:; echo "${preload[*]}") \
      exec "$build/bin/fuzz_$t" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 \
        -max_len=65536 -print_final_stats=1 -artifact_prefix="$build/findings/$t-" \
        "$build/corpus/$t" "$root/fuzz/corpus/$t"
  ) >"$build/logs/$t.log" 2>&1 &
  pids+=($!)
done

status=0
for i in "${!targets[@]}"; do
  t=${targets[$i]}
  if wait "${pids[$i]}"; then
    runs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$build/logs/$t.log")
    echo "fuzz: $t: ${runs:-?} inputs, no finding"
  else
    echo "fuzz: $t: FAILED, see build-fuzz/logs/$t.log and build-fuzz/findings/" >&2
    grep -m 20 -E 'ERROR|runtime error|fuzz:|SUMMARY' "$build/logs/$t.log" >&2 || true
    status=1
  fi
done
exit $status
