#!/usr/bin/env bash
# --record's progress line follows the song being played: the built-in tune at twice its tempo
# (an XM of another length) still reaches 100 %, counting the frames the video gets.
set -uo pipefail
mxm=$1 builder=$2 score=$3 program=$4
command -v ffmpeg >/dev/null || { echo "skipped: needs ffmpeg"; exit 77; }
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
"$builder" --score "$score" --mxm "$work/tune.mxm" >/dev/null && "$mxm" export "$work/tune.mxm" "$work/tune.xm" >/dev/null || exit 1
# The XM header's default BPM (offset 78, 16 bits): 125 becomes 250.
printf '\xfa\x00' | dd of="$work/tune.xm" bs=1 seek=78 conv=notrunc status=none
"$program" --record "$work/show.mp4" --module "$work/tune.xm" --fps 10 --video-size 320x240 >/dev/null 2>"$work/err" ||
  { echo "FAILED: the recording: $(cat "$work/err")"; exit 1; }
progress=$(grep '^recording' "$work/err" | tail -1)
recorded=$(grep '^recorded' "$work/err")
echo "$progress"
echo "$recorded"
frames=$(sed -n 's/.*: \([0-9]*\) frames,.*/\1/p' <<<"$recorded")
# 2,272 rows of 5 ticks at 11,934 timer ticks after the first tick's 65,536: frame 1,137 at 10 Hz,
# and frame 0 before it.
[ "$frames" = 1138 ] || { echo "FAILED: $frames frames recorded, not 1138"; exit 1; }
grep -q "100%  $frames/$frames frames" <<<"$progress" || { echo "FAILED: the progress line ends short of 100 %"; exit 1; }
echo "ok: the progress line reaches 100 % at $frames of $frames frames"
