#!/usr/bin/env bash
# Installs what is missing, builds with warnings as errors and runs every test.
set -euo pipefail
cd "$(dirname "$0")"
. scripts/setup.sh
plonk_install '*'
cmake -S . -B build -DCMAKE_BUILD_TYPE=Release -DPLONK_WERROR=ON
cmake --build build -j "$(plonk_jobs)"
(cd build && ctest --output-on-failure -j "$(plonk_jobs)")
# Further test stages (sanitizers, fuzzing, browser): scripts/test.d/*.sh, in name order.
for stage in scripts/test.d/*.sh; do
  [ -f "$stage" ] || continue
  echo "== $stage"
  bash "$stage"
done
