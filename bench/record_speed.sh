#!/usr/bin/env bash
# The video export in pieces against one ffmpeg for the whole video, in one run of this script:
# the same 2,000 frames at 1440x1080, each way in turn for a few rounds; the medians and their
# ratio. Usage: bench/record_speed.sh [BINARY] [ROUNDS] [FRAMES]
set -euo pipefail
binary=${1:-build/plonkworthy}
rounds=${2:-3}
frames=${3:-2000}
command -v ffmpeg >/dev/null || { echo "skipped: needs ffmpeg"; exit 0; }
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
for ((round = 0; round < rounds; round++)); do
  for jobs in 1 0; do
    options=(--record "$work/v.mp4" --stop-after-frames "$frames")
    [ "$jobs" = 1 ] && options+=(--jobs 1)
    start=$(date +%s%N)
    "$binary" "${options[@]}" >/dev/null 2>&1
    echo "$jobs $(( $(date +%s%N) - start ))" >>"$work/times"
    rm -f "$work/v.mp4"
  done
done
median() { grep "^$1 " "$work/times" | cut -d' ' -f2 | sort -n | awk '{a[NR] = $1} END {print a[int((NR + 1) / 2)]}'; }
one=$(median 1) pieces=$(median 0)
echo "$(nproc) processors, load $(cut -d' ' -f1-3 /proc/loadavg); $frames frames at 1440x1080, $rounds rounds, medians:"
awk -v one="$one" -v pieces="$pieces" 'BEGIN {
  printf "  one ffmpeg  %.1f s\n  in pieces   %.1f s\n  %.2fx faster\n", one / 1e9, pieces / 1e9, one / pieces }'
