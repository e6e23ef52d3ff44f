#!/usr/bin/env bash
# The show's outputs against hostile targets and faults, one case per run:
#   output_faults.sh CASE PROGRAM
# Exit 0 when the case holds, 1 when it does not, 77 when this machine cannot set it up (no root
# for device nodes or a tmpfs, no ffmpeg).
set -uo pipefail
case_name=$1 program=$2
work=$(mktemp -d)
mounted=""
cleanup() {
  [ -n "$mounted" ] && umount "$mounted" 2>/dev/null
  rm -rf "${work:?}"
}
trap cleanup EXIT
# shellcheck source=tests/tools/fault_helpers.sh
source "$(dirname "$0")/fault_helpers.sh"
failures=0
fail() { echo "FAILED: $*"; failures=$((failures + 1)); }
ok() { echo "ok: $*"; }
skip() { echo "skipped: $*"; exit 77; }
# Nothing of a run's own is left in a folder: only the files named stay.
only() {
  local folder=$1; shift
  local left
  left=$(cd "$folder" && ls -A | sort | tr '\n' ' ')
  [ "$left" = "$(printf '%s\n' "$@" | sed '/^$/d' | sort | tr '\n' ' ')" ] || fail "$folder holds: $left"
}
# Runs the program with a time limit; sets $status and $err.
run() {
  timeout 120 "$program" "$@" >"$work/out" 2>"$work/err"
  status=$?
  err=$(cat "$work/err")
}
small_tmpfs() {  # a folder on a 1 MB file system, for a full disk
  [ "$(id -u)" = 0 ] || skip "a full disk needs root to mount a small tmpfs"
  mkdir -p "$work/full"
  mount -t tmpfs -o size=1m tmpfs "$work/full" 2>/dev/null || skip "cannot mount a tmpfs here"
  mounted="$work/full"
}
have_ffmpeg() { command -v ffmpeg >/dev/null || skip "needs ffmpeg (scripts/deps/video.list)"; }

case $case_name in
device-targets)
  # A device or a FIFO at the target gets the bytes itself and is never replaced.
  run --headless --wav /dev/full --stop-after-frames 10
  [ $status = 2 ] && grep -q 'No space left on device' <<<"$err" && grep -q '/dev/full' <<<"$err" &&
    ok "--wav /dev/full: exit 2, $err" || fail "--wav /dev/full: exit $status, $err"
  run --headless --frame-log /dev/full --stop-after-frames 10
  [ $status = 2 ] && grep -q 'No space left on device' <<<"$err" &&
    ok "--frame-log /dev/full: exit 2" || fail "--frame-log /dev/full: exit $status, $err"
  mkfifo "$work/fifo"
  cat "$work/fifo" >"$work/from-fifo" &
  reader=$!
  run --headless --frame-log "$work/fifo" --stop-after-frames 10
  wait $reader
  [ $status = 0 ] && [ -p "$work/fifo" ] && [ "$(wc -l <"$work/from-fifo")" = 11 ] &&
    ok "--frame-log FIFO: the lines go through it and it stays a FIFO" || fail "--frame-log FIFO: exit $status"
  run --headless --wav - --stop-after-frames 70
  [ $status = 0 ] && [ "$(head -c 4 "$work/out")" = RIFF ] && [ "$(wc -c <"$work/out")" -gt 100000 ] &&
    ok "--wav -: the WAV on standard output" || fail "--wav -: exit $status"
  if [ "$(id -u)" = 0 ]; then
    mknod "$work/null" c 1 3
    run --headless --frame-log "$work/null" --wav "$work/null" --stop-after-frames 10
    [ $status = 0 ] && [ -c "$work/null" ] && ok "a device node at the target stays a device" ||
      fail "device node: exit $status, $([ -c "$work/null" ] && echo device || echo replaced)"
  else
    echo "skipped: device nodes need root to make"
  fi
  rm -f "${work:?}/fifo" "${work:?}/null"
  only "$work" err out from-fifo
  ;;
record-full-disk)
  have_ffmpeg
  small_tmpfs
  start=$(date +%s)
  run --record "$work/full/show.mp4" --video-size 640x480
  took=$(( $(date +%s) - start ))
  [ $status = 2 ] && grep -q 'No space left on device' <<<"$err" &&
    ok "--record on a full disk: exit 2 after ${took} s with ffmpeg's message" ||
    fail "--record on a full disk: exit $status after ${took} s: $err"
  only "$work/full"
  gone "$work/full" || fail "ffmpeg still runs"
  ;;
full-disk-leaves-nothing)
  small_tmpfs
  echo old >"$work/full/show.log"
  run --headless --frame-log "$work/full/show.log" --wav "$work/full/show.wav"
  [ $status = 2 ] && grep -q 'No space left on device' <<<"$err" && ok "a full disk mid-show: exit 2, $err" ||
    fail "a full disk mid-show: exit $status, $err"
  [ "$(cat "$work/full/show.log")" = old ] && ok "the existing target is untouched" || fail "the target changed"
  only "$work/full" show.log
  # A file-size limit is the same fault where no tmpfs can be had.
  (ulimit -f 64; timeout 120 "$program" --headless --frame-log "$work/limited.log" >/dev/null 2>"$work/err")
  status=$?
  [ $status = 2 ] && grep -q 'File too large' "$work/err" && ok "a file-size limit: exit 2" ||
    fail "a file-size limit: exit $status, $(cat "$work/err")"
  only "$work" err out full
  ;;
signals-leave-nothing)
  # Interrupted at several points; PNG frames slow the run down enough to be caught in the act.
  for signal in INT TERM HUP; do
    for delay in 0.05 0.3 0.8; do
      mkdir -p "$work/s"
      "${default_signals[@]}" "$program" --headless --frame-log "$work/s/show.log" --wav "$work/s/show.wav" \
        --frames-out "$work/s/png" >/dev/null 2>&1 &
      pid=$!
      sleep $delay
      kill -$signal $pid 2>/dev/null
      wait $pid 2>/dev/null
      status=$?
      # Nothing at all: not even the frames' folder, which the run made.
      leftovers=$(find "$work/s" -mindepth 1 | wc -l)
      if [ $status -ge 128 ] && [ "$leftovers" = 0 ]; then
        ok "SIG$signal after $delay s: exit $status, nothing left"
      elif [ $status = 0 ]; then
        echo "note: SIG$signal after $delay s came after the end"
      else
        fail "SIG$signal after $delay s: exit $status, left: $(find "$work/s" -mindepth 1 | head -5 | tr '\n' ' ')"
      fi
      rm -rf "${work:?}/s"
    done
  done
  ;;
record-child-dies-with-us)
  have_ffmpeg
  for signal in INT KILL; do
    "${default_signals[@]}" "$program" --record "$work/k.mp4" --video-size 640x480 >/dev/null 2>&1 &
    pid=$!
    # Killed once ffmpeg runs (its names lie in the run's folder beside the target).
    for _ in $(seq 600); do pgrep -f "ffmpeg.*$work/" >/dev/null || ! kill -0 $pid 2>/dev/null && break; sleep 0.1; done
    pgrep -f "ffmpeg.*$work/" >/dev/null || fail "SIG$signal: ffmpeg never started"
    kill -$signal $pid
    wait $pid
    if gone "$work/"; then ok "SIG$signal: ffmpeg is gone"; else fail "SIG$signal: ffmpeg outlived us"; fi
    [ -e "$work/k.mp4" ] && fail "SIG$signal: a video was left"
    # SIGKILL cannot be caught: the run's folder stays, for the next run to remove (the case
    # killed-runs); any other signal leaves nothing.
    [ $signal = KILL ] && rm -rf "${work:?}"/plonkworthy-run-*
  done
  only "$work"
  ;;
two-runs-one-target)
  run --headless --wav "$work/alone.wav" --stop-after-frames 700
  "$program" --headless --wav "$work/both.wav" --stop-after-frames 700 >/dev/null 2>"$work/err1" &
  first=$!
  "$program" --headless --wav "$work/both.wav" --stop-after-frames 700 >/dev/null 2>"$work/err2" &
  second=$!
  wait $first; s1=$?
  wait $second; s2=$?
  [ $s1 = 0 ] && [ $s2 = 0 ] && cmp -s "$work/alone.wav" "$work/both.wav" &&
    ok "two runs on one target: both exit 0 and the file is a whole WAV" ||
    fail "two runs on one target: exits $s1 and $s2, $(cmp "$work/alone.wav" "$work/both.wav" 2>&1)"
  only "$work" alone.wav both.wav err err1 err2 out
  ;;
bad-targets)
  mkdir -p "$work/dir" "$work/readonly"
  echo x >"$work/file"
  chmod 555 "$work/readonly"
  mkfifo "$work/fifo"  # no reader: the refusal must not wait for one
  while IFS='|' read -r option target reason; do
    start=$(date +%s%N)
    run --headless "$option" "$target"
    took=$(( ($(date +%s%N) - start) / 1000000 ))
    if [ $status = 2 ] && grep -qF -- "$reason" <<<"$err" && [ "$(wc -l <<<"$err")" = 1 ] && [ $took -lt 2000 ]; then
      ok "$option '$target': $err"
    else
      fail "$option '$target': exit $status after $took ms: $err"
    fi
  done <<EOF
--wav||No such file or directory
--wav|$work/dir|$work/dir: Is a directory
--wav|$work/missing/x.wav|$work/missing/x.wav: No such file or directory
--frame-log|$work/file/x.log|$work/file/x.log: Not a directory
--record|$work/missing/x.mp4|$work/missing/x.mp4: No such file or directory
--record|-|it needs a file
--record|$work/fifo|an MP4 file needs a regular file
EOF
  if [ "$(id -u)" != 0 ]; then
    run --headless --frame-log "$work/readonly/x.log"
    [ $status = 2 ] && grep -q 'Permission denied' <<<"$err" && ok "an unwritable folder: $err" ||
      fail "an unwritable folder: exit $status, $err"
  else
    echo "skipped: an unwritable folder (root writes anywhere)"
  fi
  chmod 755 "$work/readonly"
  only "$work" dir err fifo file out readonly
  ;;
outputs-on-inputs)
  # An output that is the module file, or two outputs on one file, by any of their names: refused
  # before any work (exit 2, one line, at once), the files as they were and nothing new.
  # shellcheck source=tests/tools/xm_fixtures.sh
  source "$(dirname "$0")/xm_fixtures.sh"
  make_large_xm "$work/song.xm" 8 1000
  ln -s song.xm "$work/link.xm"
  echo old >"$work/x.wav"
  ln "$work/x.wav" "$work/hard.wav"
  mkdir "$work/sub"
  cp "$work/song.xm" "$work/song.before"
  while IFS='|' read -r says options; do
    start=$(date +%s%N)
    # shellcheck disable=SC2086
    run --headless --stop-after-frames 10 $options
    took=$(( ($(date +%s%N) - start) / 1000000 ))
    if [ $status = 2 ] && grep -qF -- "$says" <<<"$err" && [ "$(wc -l <<<"$err")" = 1 ] && [ $took -lt 2000 ] &&
       cmp -s "$work/song.xm" "$work/song.before" && [ "$(cat "$work/x.wav")" = old ]; then
      ok "$options: $err"
    else
      fail "$options: exit $status after $took ms: $err"
    fi
  done <<CASES
is the module file|--module $work/song.xm --wav $work/song.xm
is the module file|--module $work/song.xm --wav $work/link.xm
is the module file|--module $work/link.xm --frame-log $work/sub/../song.xm
is the module file|--module $work/song.xm --record $work/./song.xm
name the same file|--wav $work/new --frame-log $work/sub/../new
name the same file|--record $work/new.mp4 --wav $work/new.mp4
name the same file|--wav $work/x.wav --frame-log $work/hard.wav
name the same file|--frame-log $work/link.xm --record $work/song.xm --module $work/x.wav
CASES
  only "$work" err hard.wav link.xm out song.before song.xm sub x.wav
  ;;
closed-streams)
  # A standard stream closed at the start never hands its number to an output: "-" on a closed
  # standard output is refused, and what would go to a closed standard error is lost, not
  # written into the WAV.
  run --headless --stop-after-frames 10 --wav "$work/ref.wav"
  "$program" --headless --stop-after-frames 10 --wav "$work/a.wav" --frame-log - >&- 2>"$work/err"
  status=$?
  [ $status = 2 ] && grep -q "standard output is closed" "$work/err" && [ ! -e "$work/a.wav" ] &&
    ok "--frame-log - with standard output closed: $(cat "$work/err")" ||
    fail "--frame-log - with standard output closed: exit $status, $(cat "$work/err")"
  "$program" --headless --stop-after-frames 10 --wav "$work/b.wav" --frame-log - >"$work/log" 2>&-
  status=$?
  [ $status = 0 ] && cmp -s "$work/b.wav" "$work/ref.wav" && [ "$(grep -c '^frame' "$work/log")" = 10 ] &&
    ok "standard error closed: the WAV and the frame log are whole" ||
    fail "standard error closed: exit $status, $(cmp "$work/b.wav" "$work/ref.wav" 2>&1)"
  "$program" --headless --stop-after-frames 10 --wav "$work/c.wav" <&- >&- 2>&-
  status=$?
  [ $status = 0 ] && cmp -s "$work/c.wav" "$work/ref.wav" && ok "every standard stream closed: the WAV is whole" ||
    fail "every standard stream closed: exit $status"
  only "$work" b.wav c.wav err log out ref.wav
  ;;
foreign-targets)
  # As an ordinary user: a file of another user and a read-only one are refused with the system's
  # reason, as the shell's > refuses them; a private file replaced stays private.
  [ "$(id -u)" = 0 ] || skip "needs root to act as another user"
  can_act_as_nobody || skip "cannot act as nobody here (setpriv)"
  home="$work/home"
  make_foreign_home "$home" log
  for target in roots.log readonly.log; do
    before=$(cat "$home/$target")
    as_nobody "$program" --headless --stop-after-frames 10 --frame-log "$home/$target" >/dev/null 2>"$work/err"
    status=$?
    [ $status = 2 ] && grep -q "$home/$target: Permission denied" "$work/err" && [ "$(cat "$home/$target")" = "$before" ] &&
      ok "as another user onto $target: $(cat "$work/err")" || fail "as another user onto $target: exit $status, $(cat "$work/err")"
  done
  as_nobody "$program" --headless --stop-after-frames 10 --frame-log "$home/private.log" >/dev/null 2>"$work/err"
  status=$?
  [ $status = 0 ] && [ "$(stat -c %a "$home/private.log")" = 600 ] && [ "$(grep -c '^frame' "$home/private.log")" = 10 ] &&
    ok "a private file replaced stays private" || fail "a private file: exit $status, mode $(stat -c %a "$home/private.log")"
  run --headless --stop-after-frames 10 --frame-log "$home/private.log"
  [ $status = 0 ] && [ "$(stat -c '%a %u' "$home/private.log")" = "600 65534" ] &&
    ok "root replacing a user's private file leaves it the user's" ||
    fail "root onto a user's file: exit $status, $(stat -c '%a %u' "$home/private.log")"
  only "$home" private.log readonly.log roots.log
  chmod 700 "$work"
  ;;
record-names)
  # Names reach ffmpeg as names: ones that look like a protocol, an option or that hold a line
  # break are recorded into the file so called, in one piece and in several. A FIFO or a file at
  # a name of the kind the run's side files once had is never touched.
  have_ffmpeg
  mkdir "$work/v"
  mkfifo "$work/v/side.mp4.sound" "$work/v/side.mp4.list"
  echo keep >"$work/v/side.mp4.piece0"
  names=("file:y.mp4" "./-dash.mp4" "pipe:1.mp4" $'new\nline.mp4' "side.mp4")
  for name in "${names[@]}"; do
    for jobs in 1 2; do
      (cd "$work/v" && umask 022 && timeout 120 "$program" --record "$name" --jobs $jobs --stop-after-frames 70) \
        >"$work/out" 2>"$work/err"
      status=$?
      shown=${name//$'\n'/\\n}
      # A new video gets the mode any new file gets (0666 less the umask).
      if [ $status = 0 ] && [ "$(head -c 8 "$work/v/$name" | tail -c 4)" = ftyp ] && [ "$(wc -c <"$work/out")" -lt 100 ] &&
         [ "$(stat -c %a "$work/v/$name")" = 644 ]; then
        ok "--record '$shown' --jobs $jobs"
      else
        fail "--record '$shown' --jobs $jobs: exit $status, $(tail -c 300 "$work/err")"
      fi
    done
  done
  [ -p "$work/v/side.mp4.sound" ] && [ -p "$work/v/side.mp4.list" ] && [ "$(cat "$work/v/side.mp4.piece0")" = keep ] ||
    fail "a file beside the target was used"
  only "$work/v" "-dash.mp4" "file:y.mp4" $'new\nline.mp4' "pipe:1.mp4" side.mp4 side.mp4.list side.mp4.piece0 side.mp4.sound
  ;;
record-fails-keeps-targets)
  # A recording whose join fails, or that is stopped during it, changes no target: the WAV and the
  # frame log of the run are put in place only with the video. An ffmpeg in front of the real one
  # fails the join, or holds it until the signal.
  have_ffmpeg
  mkdir "$work/bin" "$work/t"
  real=$(command -v ffmpeg)
  printf '#!/bin/sh\nfor a; do\n  if [ "$a" = concat ]; then\n    touch "%s/joining"\n    [ -n "${HOLD_JOIN:-}" ] && exec sleep 60\n    exit 1\n  fi\ndone\nexec %s "$@"\n' \
    "$work" "$real" >"$work/bin/ffmpeg"
  chmod +x "$work/bin/ffmpeg"
  for way in fail INT TERM; do
    for target in show.wav show.log show.mp4; do echo old >"$work/t/$target"; done
    rm -f "${work:?}/joining"
    hold=""
    [ $way != fail ] && hold=1
    PATH="$work/bin:$PATH" HOLD_JOIN=$hold timeout 120 "$program" --record "$work/t/show.mp4" --jobs 2 \
      --wav "$work/t/show.wav" --frame-log "$work/t/show.log" --stop-after-frames 140 >/dev/null 2>"$work/err" &
    pid=$!
    if [ $way != fail ]; then
      for _ in $(seq 600); do [ -e "$work/joining" ] || ! kill -0 $pid 2>/dev/null && break; sleep 0.1; done
      kill -$way $pid
    fi
    wait $pid
    status=$?
    kept=$(cat "$work/t/show.wav" "$work/t/show.log" "$work/t/show.mp4" | tr -d '\n')
    if [ -e "$work/joining" ] && { [ $way = fail ] && [ $status = 2 ] || [ $status -ge 128 ]; } && [ "$kept" = oldoldold ]; then
      ok "join $way: exit $status, every target as it was"
    else
      fail "join $way: exit $status, targets now '$kept': $(tail -c 300 "$work/err")"
    fi
    gone "$work/t/" || fail "join $way: a process of the run outlived it"
    only "$work/t" show.log show.mp4 show.wav
  done
  ;;
killed-runs)
  # SIGKILL cannot be caught. The WAV and the frame log leave nothing named (unnamed temporaries);
  # a recording leaves only its run's folder, which the next run beside it removes; a live run's
  # folder is never touched by another run.
  mkdir "$work/k"
  for delay in 0.2 0.6; do
    # At 1000 frames a second the run lasts seconds, so the kill lands while it writes.
    "$program" --headless --fps 1000 --wav "$work/k/show.wav" --frame-log "$work/k/show.log" >/dev/null 2>&1 &
    pid=$!
    sleep $delay
    kill -KILL $pid
    wait $pid 2>/dev/null
    left=$(ls -A "$work/k")
    [ -z "$left" ] && ok "SIGKILL after $delay s of --wav and --frame-log: nothing left" ||
      fail "SIGKILL after $delay s of --wav and --frame-log left: $left"
    rm -f "${work:?}"/k/*
  done
  have_ffmpeg
  for jobs in 1 3; do
    "$program" --record "$work/k/show.mp4" --jobs $jobs >/dev/null 2>&1 &
    pid=$!
    # Killed once ffmpeg writes into the run's folder.
    for _ in $(seq 600); do pgrep -f "ffmpeg.*$work/k/plonkworthy-run-" >/dev/null || ! kill -0 $pid 2>/dev/null && break; sleep 0.1; done
    kill -KILL $pid
    wait $pid 2>/dev/null
    gone "$work/k/" || fail "SIGKILL during --record --jobs $jobs: the pieces or ffmpeg outlived the run"
    left=$(cd "$work/k" && ls -A)
    [[ $left == plonkworthy-run-$pid-* ]] && [ "$(wc -l <<<"$left")" = 1 ] &&
      ok "SIGKILL during --record --jobs $jobs: only the run's folder is left" ||
      fail "SIGKILL during --record --jobs $jobs left: $left"
    run --record "$work/k/next.mp4" --stop-after-frames 10
    [ $status = 0 ] && [ "$(cd "$work/k" && ls -A)" = next.mp4 ] &&
      ok "the next run removed the killed run's folder" || fail "after the next run: $(cd "$work/k" && ls -A | tr '\n' ' ')"
    rm -f "${work:?}/k/next.mp4"
  done
  # A folder of a run that still goes on stays.
  "$program" --record "$work/k/long.mp4" >/dev/null 2>&1 &
  pid=$!
  for _ in $(seq 600); do compgen -G "$work/k/plonkworthy-run-*" >/dev/null || ! kill -0 $pid 2>/dev/null && break; sleep 0.1; done
  run --record "$work/k/short.mp4" --stop-after-frames 10
  compgen -G "$work/k/plonkworthy-run-$pid-*" >/dev/null && [ $status = 0 ] && ok "a live run's folder is left alone" ||
    fail "a live run's folder: exit $status, $(ls -A "$work/k" | tr '\n' ' ')"
  kill -INT $pid
  wait $pid 2>/dev/null
  gone "$work/k/" || fail "the live run's processes outlived it"
  only "$work/k" short.mp4
  ;;
stops-from-the-start)
  # --stop-after-frames N counts the frames presented from where the run starts: options | frame
  # lines | the first frame presented.
  while IFS='|' read -r options lines first; do
    # shellcheck disable=SC2086
    run --headless --frame-log - --wav "$work/s.wav" $options
    got=$(grep -c '^frame' "$work/out")
    from=$(grep -m1 '^frame' "$work/out" | cut -d' ' -f2)
    sound=$(($(stat -c %s "$work/s.wav") - 44))
    # The sound runs from the first frame to the last: about 48000 / 70 frames of it between two.
    if [ $status = 0 ] && [ "$got" = "$lines" ] && [ "$from" = "$first" ] && [ $sound -ge $(((lines - 1) * 685 * 4 * 8 / 10)) ]; then
      ok "$options: $got frames from frame $from, $sound bytes of sound"
    else
      fail "$options: exit $status, $got frames from frame $from, $sound bytes of sound: $err"
    fi
  done <<CASES
--stop-after-frames 10|10|1
--start-at 226 --stop-after-frames 10|10|15820
--start-at scene:28 --stop-after-frames 400|400|5830
--start-at scene:2 --stop-after-frames 1|1|229
CASES
  # A stop that never comes is refused with one line naming what ends the run.
  # shellcheck source=tests/tools/xm_fixtures.sh
  source "$(dirname "$0")/xm_fixtures.sh"
  make_loops_xm "$work/endless.xm"
  while IFS='|' read -r says options; do
    # shellcheck disable=SC2086
    run --headless --module "$work/endless.xm" $options
    [ $status = 2 ] && grep -qF -- "$says" <<<"$err" && [ "$(wc -l <<<"$err")" = 1 ] && ok "$options: $err" ||
      fail "$options: exit $status, $err"
  done <<CASES
--stop-after-frames N|--stop-at 99999.5
the song never reaches that scene|--stop-at scene:30 --stop-after-frames 10
the song never reaches that scene|--start-at scene:3 --stop-after-frames 10
--stop-at TIME|--frame-log $work/never.log
CASES
  run --headless --module "$work/endless.xm" --stop-at 1.5 --frame-log "$work/endless.log"
  [ $status = 0 ] && [ "$(grep -c '^frame' "$work/endless.log")" -ge 100 ] && ok "--stop-at 1.5 ends a song that never ends" ||
    fail "--stop-at 1.5 with a song that never ends: exit $status, $err"
  only "$work" endless.log endless.xm err out s.wav
  ;;
frames-all-or-nothing)
  # PNG frames are put in place with the run's other outputs, only once the run is complete: a run
  # that fails or is stopped leaves its frames folder as it was, and a folder it made is gone. A
  # run refused before its show does not leave the folder it would have made. way | folder |
  # options (signal rows are sent once a frame is written).
  mkdir "$work/dir"
  while IFS='|' read -r way folder options; do
    frames="$work/$folder/png"
    if [ "$folder" = old ]; then
      mkdir -p "$frames"
      echo old >"$frames/frame-000001.png"
    fi
    # shellcheck disable=SC2086
    timeout 120 "$program" --headless --frames-out "$frames" $options >/dev/null 2>"$work/err" &
    pid=$!
    if [ "$way" = INT ] || [ "$way" = TERM ]; then
      for _ in $(seq 600); do
        compgen -G "$frames/plonkworthy-run-*/frame-*" >/dev/null || ! kill -0 $pid 2>/dev/null && break
        sleep 0.1
      done
      kill -"$way" $pid
    fi
    wait $pid
    status=$?
    if [ "$folder" = old ]; then
      left=$(ls -A "$frames" | tr '\n' ' ')
      [ "$left" = "frame-000001.png " ] && [ "$(cat "$frames/frame-000001.png")" = old ]
    else
      [ ! -e "$work/$folder" ]
    fi
    kept=$?
    if [ $kept = 0 ] && { [ "$way" = fail ] && [ $status = 2 ] || [ $status -ge 128 ]; }; then
      ok "$way $options into the $folder folder: exit $status, the folder as it was"
    else
      fail "$way $options into the $folder folder: exit $status, left: $(find "$work/$folder" 2>/dev/null | head -5 | tr '\n' ' ') $(head -c 300 "$work/err")"
    fi
    rm -rf "${work:?}/$folder"
  done <<CASES
fail|old|--frame-log /dev/full --stop-after-frames 50
fail|new|--frame-log /dev/full --stop-after-frames 50
INT|old|
TERM|new|
fail|new|--frames 99999
fail|new|--frame-log $work/dir
fail|new|--wav $work/missing/x.wav
CASES
  # Killed: only the run's folder is left in the frames folder, and the next run there removes it.
  "$program" --headless --frames-out "$work/k" >/dev/null 2>&1 &
  pid=$!
  for _ in $(seq 600); do
    compgen -G "$work/k/plonkworthy-run-*/frame-*" >/dev/null || ! kill -0 $pid 2>/dev/null && break
    sleep 0.1
  done
  kill -KILL $pid
  wait $pid 2>/dev/null
  left=$(ls -A "$work/k")
  [[ $left == plonkworthy-run-$pid-* ]] && [ "$(wc -l <<<"$left")" = 1 ] && ok "SIGKILL: only the run's folder is left" ||
    fail "SIGKILL left: $(head -3 <<<"$left" | tr '\n' ' ')"
  run --headless --frames-out "$work/k" --frames 1-2
  [ $status = 0 ] && [ "$(ls -A "$work/k" | tr '\n' ' ')" = "frame-000001.png frame-000002.png " ] &&
    ok "the next run removed the killed run's folder" || fail "after the next run: $(ls -A "$work/k" | head -3 | tr '\n' ' ')"
  only "$work" dir err k out
  ;;
tables-all-or-nothing)
  # The tables are written to temporaries of their own and put in place together: two runs on one
  # folder both give whole tables, files at the names temporaries once had are never touched, and
  # a table that cannot be written leaves every table file as it was.
  run --tables-out "$work/ref"
  [ $status = 0 ] && [ "$(ls "$work/ref" | wc -l)" = 20 ] || fail "--tables-out: exit $status, $err"
  mkdir "$work/both"
  echo keep >"$work/both/HeightMap.bin.tmp"
  "$program" --tables-out "$work/both" >/dev/null 2>"$work/err1" &
  first=$!
  "$program" --tables-out "$work/both" >/dev/null 2>"$work/err2" &
  second=$!
  wait $first; s1=$?
  wait $second; s2=$?
  differ=$(cd "$work/ref" && for f in *; do cmp -s "$f" "$work/both/$f" || echo "$f"; done)
  [ $s1 = 0 ] && [ $s2 = 0 ] && [ -z "$differ" ] && [ "$(cat "$work/both/HeightMap.bin.tmp")" = keep ] &&
    [ "$(ls -A "$work/both" | wc -l)" = 21 ] && ok "two runs on one folder: both exit 0, every table whole, the .tmp file kept" ||
    fail "two runs on one folder: exits $s1 and $s2, differing: $differ, $(ls -A "$work/both" | tr '\n' ' ') $(cat "$work/err1" "$work/err2")"
  mkdir -p "$work/bad/Texture.bin"
  echo old >"$work/bad/HeightMap.bin"
  run --tables-out "$work/bad"
  [ $status = 2 ] && grep -q "Texture.bin: Is a directory" <<<"$err" && [ "$(wc -l <<<"$err")" = 1 ] &&
    [ "$(cat "$work/bad/HeightMap.bin")" = old ] && ok "a table that cannot be written: $err" ||
    fail "a table that cannot be written: exit $status, $err"
  only "$work/bad" HeightMap.bin Texture.bin
  ;;
*)
  echo "unknown case $case_name"
  exit 1
  ;;
esac
[ $failures = 0 ]
