#!/usr/bin/env bash
# Installs what is missing, builds, runs every test and a short soak run, cross-builds the demo for
# Windows, runs the tests again under the sanitizers and each fuzz target for 30 s.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
bash "$root/scripts/setup.sh"
bash "$root/scripts/build.sh"
# A test that writes into the source tree fails the run: the tree must read as it did before.
tree_before=$(git -C "$root" status --porcelain 2>/dev/null || true)
ctest --test-dir "$root/build" --output-on-failure -j "$(nproc)" --timeout 300
tree_after=$(git -C "$root" status --porcelain 2>/dev/null || true)
if [ "$tree_before" != "$tree_after" ]; then
  echo "the tests changed the source tree:" >&2
  diff <(echo "$tree_before") <(echo "$tree_after") >&2 || true
  exit 1
fi
bash "$root/scripts/soak.sh" 3000
bash "$root/scripts/cross.sh"
bash "$root/scripts/sanitize.sh"
bash "$root/scripts/fuzz.sh" 30
