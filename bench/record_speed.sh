#!/usr/bin/env bash
# The video export in pieces against one ffmpeg for the whole video, in one run of this script:
# the same 2,000 frames at 1440x1080, each way in turn for a few rounds; the medians and their
# ratio. Usage: bench/record_speed.sh [BINARY] [ROUNDS] [FRAMES]
#
# Whole-show mode: bench/record_speed.sh --whole-show BASELINE [BINARY] [ROUNDS]
# The whole show at 1440x1080 recorded by BASELINE (a build of an earlier commit, with its own
# defaults), by BINARY with the baseline's x264 settings, and by BINARY with its defaults, then
# by BINARY at its own default size, in turn for a few rounds: wall time, CPU time of all processes, and the peak of the resident
# memory of the program and all its children together (sampled every 0.2 s), with the load.
set -euo pipefail
command -v ffmpeg >/dev/null || { echo "skipped: needs ffmpeg"; exit 0; }
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
load() { cut -d' ' -f1 /proc/loadavg; }
median() { sort -n | awk '{a[NR] = $1} END {print a[int((NR + 1) / 2)]}'; }

if [ "${1:-}" = --whole-show ]; then
  baseline=${2:?the baseline binary}
  binary=${3:-build/plonkworthy}
  rounds=${4:-3}
  [ -x /usr/bin/time ] || { echo "skipped: needs /usr/bin/time (package time)"; exit 0; }
  names=("baseline, its defaults" "this build, the baseline's x264 settings" "this build, its defaults"
         "this build, its defaults and its size (1600x1200)")
  commands=("$baseline --video-size 1440x1080"
            "$binary --video-size 1440x1080 --x264 preset=veryfast:crf=18"
            "$binary --video-size 1440x1080"
            "$binary")
  # peak PID: the largest sum of resident memory (kB) over PID and its descendants until it ends.
  peak() {
    local peak=0 now
    while kill -0 "$1" 2>/dev/null; do
      now=$(ps -e -o pid=,ppid=,rss= | awk -v root="$1" '
        {parent[$1] = $2; rss[$1] = $3}
        END {for (p in parent) {q = p; while (q != "" && q != root && q in parent && q != parent[q]) q = parent[q]
                                if (q == root) sum += rss[p]} print sum + 0}')
      [ "$now" -gt "$peak" ] && peak=$now
      sleep 0.2
    done
    echo "$peak"
  }
  echo "$(nproc) processors; the whole show at 1440x1080, $rounds rounds, each way in turn"
  for ((round = 0; round < rounds; round++)); do
    for ((i = 0; i < ${#commands[@]}; i++)); do
      before=$(load)
      read -ra command <<<"${commands[i]}"
      start=$(date +%s%N)
      /usr/bin/time -f "%e %U %S" -o "$work/time" "${command[@]}" --record "$work/v.mp4" >/dev/null 2>&1 &
      timer=$!
      peak "$timer" >"$work/peak" &
      wait "$timer"
      wait
      wall=$((($(date +%s%N) - start) / 1000000))
      bytes=$(stat -c %s "$work/v.mp4")
      rm -f "$work/v.mp4"
      echo "$i $wall $(awk '{print $2 + $3}' "$work/time") $(cat "$work/peak") $bytes $before $(load)" >>"$work/runs"
      echo "  round $((round + 1)), ${names[i]}: $(awk -v w="$wall" 'BEGIN {printf "%.1f", w / 1000}') s," \
        "load $before before, $(load) after"
    done
  done
  for ((i = 0; i < ${#commands[@]}; i++)); do
    wall=$(grep "^$i " "$work/runs" | cut -d' ' -f2 | median)
    cpu=$(grep "^$i " "$work/runs" | cut -d' ' -f3 | median)
    memory=$(grep "^$i " "$work/runs" | cut -d' ' -f4 | sort -n | tail -1)
    bytes=$(grep "^$i " "$work/runs" | cut -d' ' -f5 | median)
    echo "$i $wall $cpu $memory $bytes"
  done >"$work/medians"
  awk -v names="$(printf '%s\n' "${names[@]}")" 'BEGIN {n = split(names, name, "\n")}
    {wall[$1] = $2; cpu[$1] = $3; memory[$1] = $4; bytes[$1] = $5}
    END {
      printf "medians: %8s %8s %9s %7s %7s  %s\n", "wall s", "CPU-s", "peak MB", "MB", "speed", "how"
      for (i = 0; i < n; i++)
        printf "         %8.1f %8.1f %9.0f %7.1f %6.2fx  %s\n", wall[i] / 1000, cpu[i], memory[i] / 1024,
          bytes[i] / 1e6, wall[0] / wall[i], name[i + 1]
    }' "$work/medians"
  exit 0
fi

binary=${1:-build/plonkworthy}
rounds=${2:-3}
frames=${3:-2000}
for ((round = 0; round < rounds; round++)); do
  for jobs in 1 0; do
    options=(--record "$work/v.mp4" --stop-after-frames "$frames" --video-size 1440x1080)
    [ "$jobs" = 1 ] && options+=(--jobs 1)
    start=$(date +%s%N)
    "$binary" "${options[@]}" >/dev/null 2>&1
    echo "$jobs $(( $(date +%s%N) - start ))" >>"$work/times"
    rm -f "$work/v.mp4"
  done
done
one=$(grep "^1 " "$work/times" | cut -d' ' -f2 | median) pieces=$(grep "^0 " "$work/times" | cut -d' ' -f2 | median)
echo "$(nproc) processors, load $(load); $frames frames at 1440x1080, $rounds rounds, medians:"
awk -v one="$one" -v pieces="$pieces" 'BEGIN {
  printf "  one ffmpeg  %.1f s\n  in pieces   %.1f s\n  %.2fx faster\n", one / 1e9, pieces / 1e9, one / pieces }'
