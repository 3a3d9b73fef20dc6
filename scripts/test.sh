#!/usr/bin/env bash
# Installs what is missing, builds, runs every test and a short soak run, cross-builds the demo for
# Windows, runs the tests again under the sanitizers and each fuzz target for 30 s.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
bash "$root/scripts/setup.sh"
bash "$root/scripts/build.sh"
ctest --test-dir "$root/build" --output-on-failure -j "$(nproc)" --timeout 300
bash "$root/scripts/soak.sh" 3000
bash "$root/scripts/cross.sh"
bash "$root/scripts/sanitize.sh"
bash "$root/scripts/fuzz.sh" 30
