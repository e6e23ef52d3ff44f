#!/usr/bin/env bash
# The whole headless show with each output against the plain run, in one run of this script:
# each round runs every variant once, one after the other, so machine load falls on all alike;
# the medians' ratios are the figures. Usage: bench/headless_speed.sh [BINARY] [ROUNDS] [CPUS]
# (CPUS for taskset, default 0,1: the frame log hashes on a second core).
set -euo pipefail
binary=${1:-build/plonkworthy}
rounds=${2:-7}
cpus=${3:-0,1}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
variants=("plain|" "frame-log|--frame-log $work/show.log" "wav|--wav $work/show.wav")
for ((round = 0; round < rounds; round++)); do
  for variant in "${variants[@]}"; do
    name=${variant%%|*} options=${variant#*|}
    start=$(date +%s%N)
    # shellcheck disable=SC2086
    taskset -c "$cpus" "$binary" --headless $options >/dev/null
    echo "$name $(( $(date +%s%N) - start ))" >>"$work/times"
  done
done
median() { grep "^$1 " "$work/times" | cut -d' ' -f2 | sort -n | awk '{a[NR] = $1} END {print a[int((NR + 1) / 2)]}'; }
plain=$(median plain)
echo "load: $(cut -d' ' -f1-3 /proc/loadavg); $rounds rounds on CPUs $cpus; medians:"
for variant in "${variants[@]}"; do
  name=${variant%%|*}
  awk -v name="$name" -v ns="$(median "$name")" -v plain="$plain" \
    'BEGIN { printf "  %-10s %.3f s  %.2fx plain\n", name, ns / 1e9, ns / plain }'
done
