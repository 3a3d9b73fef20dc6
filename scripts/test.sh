#!/usr/bin/env bash
# Installs what is missing, builds, runs every test and a short soak run, cross-builds the demo for
# Windows, runs the tests again under the sanitizers and each fuzz target for 30 s. Each phase
# prints its name and how long it took; the last line sums the run up, or names the phase that
# failed (the run stops there).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)

# A test that writes into the source tree fails the run: the tree must read as it did before.
tests() {
  local before after
  before=$(git -C "$root" status --porcelain 2>/dev/null || true)
  ctest --test-dir "$root/build" --output-on-failure -j "$(nproc)" --timeout 300
  after=$(git -C "$root" status --porcelain 2>/dev/null || true)
  if [ "$before" != "$after" ]; then
    echo "the tests changed the source tree:" >&2
    diff <(echo "$before") <(echo "$after") >&2 || true
    return 1
  fi
}

duration() { printf '%dm%02ds' $(($1 / 60)) $(($1 % 60)); }
joined() { local IFS=,; echo "${done_phases[*]}" | sed 's/,/, /g'; }

done_phases=()
started=$SECONDS
phase() {
  local name=$1 start=$SECONDS
  shift
  echo "==> $name"
  if ! "$@"; then
    echo "==> $name failed after $(duration $((SECONDS - start)))"
    echo "test.sh: FAILED in $name after $(duration $((SECONDS - started)))${done_phases:+; passed: $(joined)}"
    exit 1
  fi
  echo "==> $name took $(duration $((SECONDS - start)))"
  done_phases+=("$name $(duration $((SECONDS - start)))")
}

phase setup bash "$root/scripts/setup.sh"
phase build bash "$root/scripts/build.sh"
phase tests tests
phase soak bash "$root/scripts/soak.sh" 3000
phase "cross build" bash "$root/scripts/cross.sh"
phase sanitizers bash "$root/scripts/sanitize.sh"
phase fuzzing bash "$root/scripts/fuzz.sh" 30
echo "test.sh: all ${#done_phases[@]} phases passed in $(duration $((SECONDS - started))) ($(joined))"
