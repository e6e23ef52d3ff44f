#!/usr/bin/env bash
# Installs what is missing, builds with warnings as errors and runs every test.
set -euo pipefail
cd "$(dirname "$0")"
. scripts/setup.sh
plonk_install '*'
cmake -S . -B build -DCMAKE_BUILD_TYPE=Release -DPLONK_WERROR=ON
cmake --build build -j "$(plonk_jobs)"
(cd build && ctest --output-on-failure -j "$(plonk_jobs)" -LE window)
# The window tests under Xvfb, one at a time; each may take a second try, as they race a real
# window system (a failure that repeats still fails).
(cd build && ctest --output-on-failure -L window --repeat until-pass:2)
# Further test stages (sanitizers, fuzzing, browser): scripts/test.d/*.sh, in name order.
for stage in scripts/test.d/*.sh; do
  [ -f "$stage" ] || continue
  echo "== $stage"
  bash "$stage"
done
