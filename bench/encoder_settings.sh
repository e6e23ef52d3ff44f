#!/usr/bin/env bash
# What each x264 setting costs and gives for this picture: the show's frames rendered once,
# then every setting encodes the same stretch the way the recording does (raw 320x200 RGB in,
# nearest-neighbour scaling, BT.709, yuv420p). For each: the encoder's CPU seconds (user +
# system, median of the rounds), the file's size, and SSIM and PSNR against the uncompressed
# frames put through the same scaling. The settings of one round run side by side, so they share
# the machine's load; the rounds repeat that. The cheapest setting within 0.002 SSIM of the
# first one and at most 15 % larger is marked.
#
# Usage: bench/encoder_settings.sh [-b BINARY] [-r ROUNDS] [-f FIRST-LAST] [-s WxH] [-j PARALLEL]
#                                  [-t THREADS] [-- SETTINGS...]
#   -f  the frames encoded, FIRST-LAST[,FIRST-LAST...], or "all" (default: scenes 16 to 18, the
#       title; 26 and 27; half of 34; 39: the costliest frames and some of the cheapest);
#       "scenes" instead encodes each scene alone with the first setting and prints what each
#       frame of it costs, relative to the show's mean.
#   -i  the show's frames already rendered, as raw 320x200 RGB (made otherwise)
#   SETTINGS: ffmpeg's x264 options, one argument a setting; the first is the baseline.
set -euo pipefail
binary=build/plonkworthy rounds=3 frames=3590-4037,5158-5829,8519-8742,10759-11206 size=1440x1080 parallel=6 threads=1 raw=
while getopts b:r:f:s:j:t:i: flag; do
  case $flag in
    b) binary=$OPTARG ;;
    r) rounds=$OPTARG ;;
    f) frames=$OPTARG ;;
    s) size=$OPTARG ;;
    j) parallel=$OPTARG ;;
    t) threads=$OPTARG ;;
    i) raw=$OPTARG ;;
    *) exit 2 ;;
  esac
done
shift $((OPTIND - 1))
settings=("$@")
if [ ${#settings[@]} = 0 ]; then
  settings=(
    "-preset veryfast -tune animation -crf 18"
    "-preset veryfast -tune animation -crf 20"
    "-preset superfast -tune animation -crf 18"
    "-preset superfast -tune animation -crf 20"
    "-preset ultrafast -tune animation -crf 18"
    "-preset ultrafast -tune animation -crf 20"
    "-preset ultrafast -tune animation -crf 18 -x264-params cabac=1"
    "-preset ultrafast -tune animation -crf 20 -x264-params cabac=1"
    "-preset ultrafast -tune animation -crf 18 -x264-params cabac=1:deblock=1,1"
    "-preset ultrafast -tune animation -crf 19 -x264-params cabac=1:deblock=1,1"
    "-preset ultrafast -tune animation -crf 20 -x264-params cabac=1:deblock=1,1"
    "-preset ultrafast -tune animation -crf 21 -x264-params cabac=1:deblock=1,1"
    "-preset ultrafast -tune animation -crf 22 -x264-params cabac=1:deblock=1,1"
    "-preset ultrafast -tune animation -crf 20 -x264-params cabac=1:deblock=1,1:ref=2"
  )
fi
command -v ffmpeg >/dev/null || { echo "skipped: needs ffmpeg"; exit 0; }
[ -x /usr/bin/time ] || { echo "skipped: needs /usr/bin/time (package time)"; exit 0; }
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
width=${size%x*} height=${size#*x}
scale="scale=$width:$height:flags=neighbor:out_color_matrix=bt709:out_range=tv,setsar=1,format=yuv420p"
frame_bytes=$((320 * 200 * 3))

# The show's frames, once, as the raw RGB the recording pipes to ffmpeg.
if [ -z "$raw" ]; then
  raw=$work/show.rgb
  mkdir "$work/png"
  "$binary" --frames-out "$work/png" >/dev/null
  ffmpeg -hide_banner -nostdin -loglevel error -framerate 70 -pattern_type glob -i "$work/png/*.png" \
    -f rawvideo -pix_fmt rgb24 "$raw"
  rm -rf "$work/png"
fi
total=$(($(stat -c %s "$raw") / frame_bytes))

# stretch RANGES: the show's frames FIRST-LAST[,FIRST-LAST...] (counted from 1) on stdout, one
# range after the other (tail ends on a broken pipe once head has what it needs).
stretch() {
  local range first last
  for range in ${1//,/ }; do
    first=${range%-*} last=${range#*-}
    { tail -c +$(((first - 1) * frame_bytes + 1)) "$raw" || true; } | head -c $(((last - first + 1) * frame_bytes))
  done
}

# encode OUT RANGES SETTING: writes OUT.mp4 and OUT.cpu (CPU seconds).
encode() {
  local out=$1
  read -ra options <<<"$3"
  stretch "$2" | /usr/bin/time -f "%U %S" -o "$out.time" \
    ffmpeg -hide_banner -nostdin -loglevel error -y -f rawvideo -pix_fmt rgb24 -video_size 320x200 -framerate 70 \
    -i pipe:0 -vf "$scale" -c:v libx264 -threads "$threads" "${options[@]}" -colorspace bt709 -color_primaries bt709 \
    -color_trc bt709 -color_range tv -f mp4 "$out.mp4"
  awk '{printf "%.2f\n", $1 + $2}' "$out.time" >"$out.cpu"
}

# quality OUT RANGES: "SSIM PSNR" of OUT.mp4 against the scaled uncompressed frames.
quality() {
  stretch "$2" | ffmpeg -hide_banner -nostdin -i "$1.mp4" -f rawvideo -pix_fmt rgb24 -video_size 320x200 \
    -framerate 70 -i pipe:0 -lavfi "[1:v]$scale,split[r1][r2];[0:v]split[e1][e2];[e1][r1]ssim;[e2][r2]psnr" \
    -f null - 2>&1 | awk '/SSIM/ {for (i = 1; i <= NF; i++) if ($i ~ /^All:/) s = substr($i, 5)}
      /PSNR/ {for (i = 1; i <= NF; i++) if ($i ~ /^average:/) p = substr($i, 9)} END {print s, p}'
}

# At most `parallel` jobs at once.
throttle() { while [ "$(jobs -rp | wc -l)" -ge "$parallel" ]; do wait -n; done; }

median() { sort -n | awk '{a[NR] = $1} END {print a[int((NR + 1) / 2)]}'; }
load() { cut -d' ' -f1 /proc/loadavg; }

if [ "$frames" = scenes ]; then
  # Each scene alone: its first frames from the scene starts the program reports.
  starts=()
  for ((s = 1; s <= 47; s++)); do
    if [ $s = 1 ]; then starts+=(1); continue; fi
    first=$("$binary" --start-at scene:$s --stop-after-frames "$total" --frame-log - 2>/dev/null | awk 'NR == 1 {print $2}')
    starts+=("$first")
  done
  starts+=($((total + 1)))
  echo "$(nproc) processors, load $(load) at the start; each scene at $size, ${settings[0]}, $rounds rounds"
  for ((round = 0; round < rounds; round++)); do
    for ((s = 1; s <= 47; s++)); do
      throttle
      encode "$work/s$s.$round" "${starts[s - 1]}-$((starts[s] - 1))" "${settings[0]}" &
    done
    wait
  done
  for ((s = 1; s <= 47; s++)); do
    cat "$work"/s$s.*.cpu | median >"$work/s$s.cpu"
  done
  mean=$(for ((s = 1; s <= 47; s++)); do echo "$(cat "$work/s$s.cpu") $((starts[s] - starts[s - 1]))"; done |
    awk '{c += $1; f += $2} END {print c / f}')
  echo "load $(load) at the end; all scenes $(for ((s = 1; s <= 47; s++)); do cat "$work/s$s.cpu"; done |
    awk '{c += $1} END {print c}') CPU-s (medians)"
  echo "scene first frames CPU-s per-frame-cost(mean=100)"
  for ((s = 1; s <= 47; s++)); do
    n=$((starts[s] - starts[s - 1]))
    awk -v s=$s -v f="${starts[s - 1]}" -v n=$n -v m="$mean" -v c="$(cat "$work/s$s.cpu")" \
      'BEGIN {printf "%5d %6d %5d %7.2f %5.0f\n", s, f, n, c, 100 * c / n / m}'
  done
  exit 0
fi

[ "$frames" = all ] && frames=1-$total
echo "$(nproc) processors, load $(load) at the start; frames $frames at $size, x264 threads $threads," \
  "$rounds rounds, $parallel side by side"
for ((round = 0; round < rounds; round++)); do
  for ((i = 0; i < ${#settings[@]}; i++)); do
    throttle
    encode "$work/c$i.$round" "$frames" "${settings[i]}" &
  done
  wait
  echo "  round $((round + 1)) done, load $(load)"
done
for ((i = 0; i < ${#settings[@]}; i++)); do
  throttle
  quality "$work/c$i.0" "$frames" >"$work/c$i.quality" &
done
wait
for ((i = 0; i < ${#settings[@]}; i++)); do
  cpu=$(cat "$work"/c$i.*.cpu | median)
  spread=$(cat "$work"/c$i.*.cpu | sort -n | awk 'NR == 1 {a = $1} {b = $1} END {print a "-" b}')
  echo "$i $cpu $spread $(stat -c %s "$work/c$i.0.mp4") $(cat "$work/c$i.quality")"
done >"$work/results"
echo "load $(load) at the end"
awk -v names="$(printf '%s\n' "${settings[@]}")" 'BEGIN {n = split(names, name, "\n")}
  {cpu[$1] = $2; spread[$1] = $3; bytes[$1] = $4; ssim[$1] = $5; psnr[$1] = $6}
  END {
    best = -1
    for (i = 0; i < n; i++)
      if (ssim[i] >= ssim[0] - 0.002 && bytes[i] <= 1.15 * bytes[0] && (best < 0 || cpu[i] < cpu[best])) best = i
    printf "%-6s %-13s %6s %7s %7s %6s  %s\n", "CPU-s", "(min-max)", "CPU", "MB", "SSIM", "PSNR", "setting"
    for (i = 0; i < n; i++)
      printf "%6.1f %-13s %5.0f%% %7.1f %7.5f %6.2f  %s%s\n", cpu[i], "(" spread[i] ")", 100 * cpu[i] / cpu[0],
        bytes[i] / 1e6, ssim[i], psnr[i], name[i + 1], i == best ? "   <- cheapest within bounds" : ""
  }' "$work/results"
