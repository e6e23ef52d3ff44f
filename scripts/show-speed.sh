#!/usr/bin/env bash
# Measures how much faster than real time the whole headless show renders on one core: the
# show's length on the virtual clock (its frames at the given rate) over the best wall-clock
# time of a few runs pinned to CPU 0. Usage: scripts/show-speed.sh [BINARY] [FPS] [RUNS]
set -euo pipefail
cd "$(dirname "$0")/.."
binary=${1:-build/plonkworthy}
fps=${2:-70}
runs=${3:-5}
frames=$("$binary" --headless --fps "$fps" --frame-log - 2>/dev/null | grep -c '^frame ')
best=""
for _ in $(seq "$runs"); do
  start=$(date +%s%N)
  taskset -c 0 "$binary" --headless --fps "$fps" >/dev/null
  end=$(date +%s%N)
  elapsed=$(( end - start ))
  if [ -z "$best" ] || [ "$elapsed" -lt "$best" ]; then best=$elapsed; fi
done
awk -v frames="$frames" -v fps="$fps" -v ns="$best" 'BEGIN {
  show = frames / fps; wall = ns / 1e9
  printf "%d frames at %d Hz: %.1f s of show rendered in %.3f s on one core: %.0fx real time (%.1f us a frame)\n",
         frames, fps, show, wall, show / wall, wall * 1e6 / frames
}'
