#!/usr/bin/env bash
# Bad input to the mxm tool and to --module: one clear line on stderr, a non-zero exit, and no
# output file (not even a partial one) left behind.
set -uo pipefail
mxm=$1 builder=$2 score=$3 program=$4
work=$(mktemp -d)
# Only this shell cleans up: a job it starts and signals before the job's exec runs the trap too.
trap '[ "$BASHPID" = $$ ] && rm -rf "${work:?}"' EXIT
# shellcheck source=tests/tools/fault_helpers.sh
source "$(dirname "$0")/fault_helpers.sh"
"$builder" --score "$score" --mxm "$work/good.mxm" || exit 1
"$mxm" export "$work/good.mxm" "$work/good.xm" || exit 1
printf 'not a module' >"$work/junk.bin"
head -c 3000 "$work/good.mxm" >"$work/short.mxm"
printf 'Extended Module: ' >"$work/short.xm"
# The built-in module with channel 3 starting at the left: XM cannot hold that.
cp "$work/good.mxm" "$work/odd.mxm"
printf '\x00' | dd of="$work/odd.mxm" bs=1 seek=$((0x33)) conv=notrunc status=none
# The built-in module cut to its first two orders: the show's last cue is never reached.
cp "$work/good.mxm" "$work/two-orders.mxm"
printf '\x02' | dd of="$work/two-orders.mxm" bs=1 seek=4 conv=notrunc status=none
failures=0
fail() {
  echo "FAILED: $*"
  failures=$((failures + 1))
}
# command | expected exit | output that must not exist | what stderr must say
check() {
  local expected=$1 output=$2 says=$3
  shift 3
  rm -f "${work:?}/out".*
  "$@" >"$work/stdout" 2>"$work/stderr"
  local status=$? lines
  lines=$(grep -c . "$work/stderr")
  if [ $status != "$expected" ] || { [ -n "$output" ] && ls "$work/$output"* >/dev/null 2>&1; } ||
     ! grep -q -- "$says" "$work/stderr" || [ "$lines" -gt 2 ]; then
    echo "FAILED: $* -> exit $status, stderr: $(head -3 "$work/stderr")"
    failures=$((failures + 1))
  else
    echo "ok: $(basename "$1") ${*:2} -> exit $status: $(head -1 "$work/stderr")"
  fi
}
check 1 out "not an XM module" "$mxm" import "$work/junk.bin" "$work/out.mxm"
check 1 out "header" "$mxm" import "$work/short.xm" "$work/out.mxm"
check 1 out "not an MXM module" "$mxm" export "$work/junk.bin" "$work/out.xm"
check 1 out "not a valid MXM module" "$mxm" export "$work/short.mxm" "$work/out.xm"
check 1 out "cannot open" "$mxm" render "$work/missing.mxm" "$work/out.wav"
check 1 out "past the end" "$mxm" render "$work/short.mxm" "$work/out.wav"
check 1 "" "past the end" "$mxm" info "$work/short.mxm"
# Targets that cannot be written are refused before any work, with the path and the reason
# (the input is not even read: a missing one is not what is reported).
check 2 "" "cannot write $work/no/such/dir/out.mxm: No such file or directory" \
  "$mxm" import "$work/good.xm" "$work/no/such/dir/out.mxm"
check 2 "" "cannot write '': No such file or directory" "$mxm" export "$work/good.mxm" ""
check 2 "" "cannot write $work: Is a directory" "$mxm" render "$work/missing.mxm" "$work"
check 2 "" "cannot write $work/good.mxm/out.wav: Not a directory" \
  "$mxm" render "$work/good.mxm" "$work/good.mxm/out.wav"
# A device is written straight to, never replaced, and its write errors are reported.
# As root the device is a node of our own, so that a tool that replaced its target would harm
# nothing of the machine's (a user cannot replace /dev/full).
full=/dev/full
if [ "$(id -u)" = 0 ] && mknod "$work/full" c 1 7 2>/dev/null; then full=$work/full; fi
for command in "render $work/good.mxm" "export $work/good.mxm" "import $work/good.xm"; do
  # shellcheck disable=SC2086
  check 2 "" "cannot write $full: No space left on device" "$mxm" $command "$full"
done
[ -c "$full" ] || fail "the full device was replaced"
# A refused conversion leaves no output and no temporary file.
check 1 out "cannot hold it exactly" "$mxm" export "$work/odd.mxm" "$work/out.xm"
check 2 "" "unknown command frobnicate$" "$mxm" frobnicate x
# A slip in a command's name is answered with the command meant.
check 2 "" "unknown command inf; did you mean info?" "$mxm" inf "$work/good.mxm"
check 2 "" "unknown command exprot; did you mean export?" "$mxm" exprot "$work/good.mxm" "$work/out.xm"
check 2 "" "takes two files" "$mxm" export "$work/good.mxm"
# A refused --rate or --seconds says which, its range and the value given.
check 2 out "rate takes a whole number from 8000 to 192000, not: 7$" \
  "$mxm" render "$work/good.mxm" "$work/out.wav" --rate 7
check 2 out "rate takes a whole number from 8000 to 192000, not: 8k$" \
  "$mxm" render "$work/good.mxm" "$work/out.wav" --rate 8k
check 2 out "seconds takes a number above 0 and up to 3600, not: abc$" \
  "$mxm" render "$work/good.mxm" "$work/out.wav" --seconds abc
check 2 "" "neither an MXM nor an XM" "$program" --headless --module "$work/junk.bin"
check 2 "" "not a valid MXM module" "$program" --headless --module "$work/short.mxm"
check 2 "" "cannot open" "$program" --headless --module "$work/missing.xm"
# Without a window nothing would end a song that never reaches the last cue: refused, not a hang.
check 2 "" "never reaches order 35 row 32" timeout 60 "$program" --headless --module "$work/two-orders.mxm"
# A stop before a scene the song reaches ends such a run; one it never reaches is refused.
check 0 "" "^Plonkworthy (c) 1996 by Grimwater$" \
  timeout 60 "$program" --headless --module "$work/two-orders.mxm" --stop-at scene:4 --frame-log -
check 2 "" "--stop-at: the song never reaches that scene" \
  timeout 60 "$program" --headless --module "$work/two-orders.mxm" --stop-at scene:5 --frame-log -
# The check command: exit 1 and the problem with its offset on stdout.
"$mxm" check "$work/short.mxm" >"$work/stdout" 2>&1
if [ $? = 1 ] && grep -q "0x1c: sample data block" "$work/stdout"; then echo "ok: check short.mxm -> 1"; else echo "FAILED: check short.mxm"; failures=$((failures + 1)); fi
"$mxm" check "$work/good.mxm" >"$work/stdout" 2>&1 || { echo "FAILED: check good.mxm"; failures=$((failures + 1)); }
# The command line as GNU programs have it: the nearest option for a mistyped one, a value that is
# the next option refused, values joined by '=', -h, --version; a folder given as a module.
check 2 "" "unknown option --lossi; did you mean --lossy?" "$mxm" export --lossi "$work/good.mxm" "$work/out.xm"
check 2 out "missing value for --rate (--lossy is an option)" "$mxm" render "$work/good.mxm" "$work/out.wav" --rate --lossy
check 2 "" "--rate takes a whole number" "$mxm" render "$work/good.mxm" "$work/out.wav" --rate=7
check 1 "" "cannot open $work: Is a directory" "$mxm" info "$work"
check 2 "" "cannot open $work: Is a directory" "$program" --headless --module "$work"
check 1 "" "cannot open builtin: No such file or directory (--builtin names the show's own tune)" "$mxm" info builtin
for words in -h --help "--version" "info --help"; do
  # shellcheck disable=SC2086
  "$mxm" $words >"$work/stdout" 2>&1 && grep -q "^Usage: mxm\|^mxm (Plonkworthy) [0-9]" "$work/stdout" ||
    fail "mxm $words: $(head -1 "$work/stdout")"
done
# check names the format it read and the file's own size (an XM file is checked as converted).
for file in good.mxm good.xm; do
  format=$([ $file = good.xm ] && echo XM || echo MXM)
  "$mxm" check "$work/$file" >"$work/stdout" 2>&1
  grep -q "^$work/$file: valid $format module ($(stat -c %s "$work/$file") bytes" "$work/stdout" ||
    fail "check $file says $(cat "$work/stdout")"
done
# --builtin is the show's own tune, for every command: the same bytes as the score builds.
"$mxm" export --builtin "$work/builtin.xm" && cmp -s "$work/builtin.xm" "$work/good.xm" ||
  fail "export --builtin differs from the score's module"
"$mxm" check --builtin | grep -q "^the built-in tune: valid MXM module ($(stat -c %s "$work/good.mxm") bytes)" ||
  fail "check --builtin: $("$mxm" check --builtin 2>&1)"
# grep reads the whole listing: stopping at the match would cut info short (pipefail).
"$mxm" info --builtin | grep "^orders 36," >/dev/null || fail "info --builtin: $("$mxm" info --builtin 2>&1 | head -2)"
"$mxm" render --seconds=1 --builtin - | cmp -s - <("$mxm" render "$work/good.mxm" - --seconds 1) ||
  fail "render --builtin differs from the score's module"
check 2 "" "export takes two files (--builtin is the first)" "$mxm" export --builtin
echo "ok: --builtin"
# An invalid --module changes nothing on the display: the show never starts, so no sign-off.
"$program" --headless --module "$work/junk.bin" >"$work/stdout" 2>/dev/null
[ ! -s "$work/stdout" ] || { echo "FAILED: an invalid --module printed $(cat "$work/stdout")"; failures=$((failures + 1)); }
# An XM file cut short inside its sample data: read up to its end with one warning, played,
# reported as a problem by check and info, refused by import.
size=$(stat -c %s "$work/good.xm")
head -c $((size - 5000)) "$work/good.xm" >"$work/cut.xm"
"$mxm" render "$work/cut.xm" "$work/cut.wav" --seconds 1 2>"$work/stderr"
if [ $? = 0 ] && [ -s "$work/cut.wav" ] && [ "$(grep -c . "$work/stderr")" = 1 ] && grep -q "cut short" "$work/stderr"; then
  echo "ok: render cut.xm -> 0: $(cat "$work/stderr")"
else
  echo "FAILED: render cut.xm: $(head -3 "$work/stderr")"; failures=$((failures + 1))
fi
"$mxm" check "$work/cut.xm" >"$work/stdout" 2>&1
if [ $? = 1 ] && grep -q "cut short" "$work/stdout"; then echo "ok: check cut.xm -> 1"; else echo "FAILED: check cut.xm"; failures=$((failures + 1)); fi
"$mxm" info "$work/cut.xm" >"$work/stdout" 2>&1
if grep -q "problem: cut short" "$work/stdout"; then echo "ok: info cut.xm"; else echo "FAILED: info cut.xm"; failures=$((failures + 1)); fi
check 1 out "cut short" "$mxm" import "$work/cut.xm" "$work/out.mxm"
"$program" --headless --module "$work/cut.xm" --stop-after-frames 5 >/dev/null 2>"$work/stderr"
if [ $? = 0 ] && [ "$(grep -c "cut short" "$work/stderr")" = 1 ]; then echo "ok: --module cut.xm"; else echo "FAILED: --module cut.xm: $(head -3 "$work/stderr")"; failures=$((failures + 1)); fi

# No temporary of any run is left in the work folder.
litter() { ls "$work" | grep -q '\.tmp' && fail "temporary files left: $(ls "$work" | grep '\.tmp' | tr '\n' ' ')"; }
"$mxm" render "$work/good.mxm" "$work/one.wav" --seconds 1 || fail "render one second"
"$mxm" render "$work/good.mxm" "$work/two.wav" --seconds 2 || fail "render two seconds"
# "-" is standard output, the same bytes as a file.
"$mxm" render "$work/good.mxm" - --seconds 1 | cmp -s - "$work/one.wav" || fail "render to standard output"
"$mxm" export "$work/good.mxm" - | cmp -s - "$work/good.xm" || fail "export to standard output"

# Device nodes of our own, so that a fault replaces nothing of the machine's.
if [ "$full" = "$work/full" ] && mknod "$work/null" c 1 3; then
  for command in "export $work/good.mxm" "import $work/good.xm" "render $work/good.mxm"; do
    # shellcheck disable=SC2086
    "$mxm" $command "$work/null" || fail "$command to a null device"
    # shellcheck disable=SC2086
    "$mxm" $command "$work/full" 2>"$work/stderr"
    status=$?
    [ $status = 2 ] && grep -q "No space left on device" "$work/stderr" ||
      fail "$command to a full device: exit $status, $(cat "$work/stderr")"
  done
  [ -c "$work/null" ] && [ -c "$work/full" ] || fail "a device node was replaced"
  echo "ok: device nodes written straight to, never replaced"
else
  echo "skipped: device nodes (mknod needs root)"
fi
litter

# A FIFO gets the bytes as they are rendered; a reader that goes away is a write error.
mkfifo "$work/fifo"
timeout 60 cat "$work/fifo" >"$work/fifo.out" &
"$mxm" render "$work/good.mxm" "$work/fifo" --seconds 1 || fail "render into a FIFO"
wait
cmp -s "$work/fifo.out" "$work/one.wav" || fail "the FIFO's bytes differ from the file's"
timeout 60 head -c 100 "$work/fifo" >/dev/null &
"$mxm" render "$work/good.mxm" "$work/fifo" --seconds 60 2>"$work/stderr"
status=$?
wait
[ $status = 2 ] && grep -q "cannot write $work/fifo: Broken pipe" "$work/stderr" ||
  fail "a FIFO closed early: exit $status, $(cat "$work/stderr")"
[ -p "$work/fifo" ] || fail "the FIFO was replaced"
echo "ok: FIFO"

# A full disk: a file-size limit, and a small tmpfs where one can be mounted. The target that
# was there stays as it was, and no temporary is left.
echo old >"$work/out.wav"
(ulimit -f 100 && exec "$mxm" render "$work/good.mxm" "$work/out.wav") 2>"$work/stderr"
status=$?
[ $status = 2 ] && grep -q "cannot write $work/out.wav: File too large" "$work/stderr" ||
  fail "render past a file-size limit: exit $status, $(cat "$work/stderr")"
[ "$(cat "$work/out.wav")" = old ] || fail "a failed render changed the target"
litter
mkdir "$work/small"
if [ "$(id -u)" = 0 ] && mount -t tmpfs -o size=256k tmpfs "$work/small" 2>/dev/null; then
  echo old >"$work/small/out.wav"
  "$mxm" render "$work/good.mxm" "$work/small/out.wav" 2>"$work/stderr"
  status=$?
  [ $status = 2 ] && grep -q "No space left on device" "$work/stderr" ||
    fail "render onto a full tmpfs: exit $status, $(cat "$work/stderr")"
  [ "$(ls "$work/small")" = out.wav ] && [ "$(cat "$work/small/out.wav")" = old ] ||
    fail "a full tmpfs holds $(ls "$work/small")"
  umount "$work/small"
  echo "ok: full tmpfs"
else
  echo "skipped: full tmpfs (cannot mount one)"
fi
rm -f "${work:?}/out.wav"

# A signal at several points of a long render: at its start, and at moments after it opened its
# temporary. The temporary goes, the target stays. (The tool starts with its signals at their
# defaults, as from a terminal, even under nohup; the start gets SIGTERM, as a job started
# with & ignores SIGINT until it runs the tool.)
echo old >"$work/out.wav"
for point in TERM:start INT:0 TERM:0.3 HUP:1 INT:2; do
  "${default_signals[@]}" "$mxm" render "$work/good.mxm" "$work/out.wav" --rate 192000 --seconds 3600 &
  pid=$!
  if [ "${point#*:}" != start ]; then
    for _ in $(seq 600); do
      # The temporary has no name (or one of its own where the file system cannot do that): the
      # render holds it open in the work folder, the input aside.
      ls -l /proc/$pid/fd 2>/dev/null | grep -q -- "$work/\(#\|out\.wav\.tmp\)" && break
      kill -0 $pid 2>/dev/null || break
      sleep 0.1
    done
    sleep "${point#*:}"
  fi
  kill -"${point%:*}" $pid
  { wait $pid; } 2>/dev/null
  status=$?
  [ $status -gt 128 ] || fail "SIG${point%:*} at ${point#*:}: exit $status"
  [ "$(tr -d '\0' <"$work/out.wav" | head -c 10)" = old ] || fail "SIG${point%:*} at ${point#*:} changed the target"
  litter
done
echo "ok: signals"
rm -f "${work:?}/out.wav"

# Two runs on one target: each writes its own temporary, and the target is one complete file.
"$mxm" render "$work/good.mxm" "$work/out.wav" --seconds 1 &
first=$!
"$mxm" render "$work/good.mxm" "$work/out.wav" --seconds 2 || fail "the second of two runs"
wait $first || fail "the first of two runs"
cmp -s "$work/out.wav" "$work/one.wav" || cmp -s "$work/out.wav" "$work/two.wav" ||
  fail "two runs on one target mixed their output"
litter
echo "ok: two runs on one target"

# The render streams: an hour at 192 kHz (2.7 GB of sound) in a few megabytes.
if ldd "$mxm" 2>/dev/null | grep -q libasan; then
  echo "skipped: the render's peak memory (a sanitizer build's shadow memory counts as resident)"
elif [ -x /usr/bin/time ]; then
  /usr/bin/time -f %M -o "$work/peak" "$mxm" render "$work/good.mxm" /dev/null --rate 192000 --seconds 3600 ||
    fail "an hour at 192 kHz"
  peak=$(tail -1 "$work/peak")
  [ "$peak" -lt 32768 ] || fail "an hour at 192 kHz took $peak KiB resident"
  echo "ok: an hour at 192 kHz: $peak KiB resident"
else
  echo "skipped: the render's peak memory (no /usr/bin/time)"
fi

# An output that is the input, by any of its names: refused before any work (exit 2), the input
# as it was.
cp "$work/good.xm" "$work/in.xm"
cp "$work/good.mxm" "$work/in.mxm"
ln -s in.xm "$work/link.xm"
ln "$work/in.mxm" "$work/hard.mxm"
mkdir -p "$work/sub"
while IFS='|' read -r command in out; do
  cp "$work/$in" "$work/before"
  # shellcheck disable=SC2086
  check 2 "" "is the input file" "$mxm" $command "$work/$in" "$out"
  cmp -s "$work/$in" "$work/before" || fail "$command $in $out changed the input"
done <<CASES
render|in.xm|$work/in.xm
render|in.xm|$work/link.xm
render|link.xm|$work/sub/../in.xm
render --seconds 1|in.mxm|$work/./hard.mxm
import --lossy|in.xm|$work/link.xm
export|in.mxm|$work/in.mxm
export|in.mxm|$work/hard.mxm
CASES
rm -f "${work:?}/before" "${work:?}/link.xm" "${work:?}/hard.mxm"
litter

# Standard streams closed at the start: "-" on a closed standard output is refused, and nothing
# meant for a closed standard error lands in the output file (the cut module's warning).
"$mxm" render "$work/good.mxm" - --seconds 1 >&- 2>"$work/stderr"
status=$?
[ $status = 2 ] && grep -q "standard output is closed" "$work/stderr" ||
  fail "render to a closed standard output: exit $status, $(cat "$work/stderr")"
"$mxm" render "$work/cut.xm" "$work/closed.wav" --seconds 1 2>&-
cmp -s "$work/closed.wav" "$work/cut.wav" || fail "with standard error closed the WAV differs"
"$mxm" render "$work/cut.xm" "$work/closed.wav" --seconds 1 <&- >&- 2>&-
cmp -s "$work/closed.wav" "$work/cut.wav" || fail "with every standard stream closed the WAV differs"
rm -f "${work:?}/closed.wav"
echo "ok: closed standard streams"

# Targets of another user, or that the user may not write: refused as the shell's > refuses them,
# with the system's reason; a file that is replaced keeps its permission bits (and, for root, its
# owner).
if can_act_as_nobody; then
  home="$work/home"
  make_foreign_home "$home" wav
  for target in roots.wav readonly.wav; do
    before=$(cat "$home/$target")
    as_nobody "$mxm" render "$work/good.mxm" "$home/$target" --seconds 1 2>"$work/stderr"
    status=$?
    [ $status = 2 ] && grep -q "cannot write $home/$target: Permission denied" "$work/stderr" &&
      [ "$(cat "$home/$target")" = "$before" ] ||
      fail "as another user onto $target: exit $status, $(cat "$work/stderr")"
  done
  as_nobody "$mxm" render "$work/good.mxm" "$home/private.wav" --seconds 1 || fail "a private file of the user's own"
  [ "$(stat -c %a "$home/private.wav")" = 600 ] && cmp -s "$home/private.wav" "$work/one.wav" ||
    fail "a private file came back $(stat -c %a "$home/private.wav")"
  # Root replacing a user's private file leaves it the user's, and private.
  "$mxm" render "$work/good.mxm" "$home/private.wav" --seconds 2 || fail "root onto a user's file"
  [ "$(stat -c '%a %u' "$home/private.wav")" = "600 65534" ] ||
    fail "root's replacement is $(stat -c '%a %u' "$home/private.wav")"
  [ "$(find "$home" -mindepth 1 | wc -l)" = 3 ] || fail "the user's folder holds $(ls -A "$home" | tr '\n' ' ')"
  chmod 700 "$work"
  echo "ok: targets of another user and unwritable ones"
else
  echo "skipped: targets of another user (needs root and setpriv to act as nobody)"
fi

# Memory follows the module. Loops inside loops up to the hour's cut are measured in little
# memory; a large sample is held about twice (the image and the card); a sample larger than a
# module may bring is refused from its header, before its data is read.
# shellcheck source=tests/tools/xm_fixtures.sh
source "$(dirname "$0")/xm_fixtures.sh"
make_loops_xm "$work/loops.xm"
make_large_xm "$work/large16.xm" 16 $((48 << 20))
make_large_xm "$work/large8.xm" 8 $((48 << 20))
make_large_xm "$work/huge.xm" adpcm $((638 << 20))
if ldd "$mxm" 2>/dev/null | grep -q libasan; then
  echo "skipped: peak memory (a sanitizer build's shadow memory counts as resident)"
elif [ -x /usr/bin/time ]; then
  # module | program and options (the module, and a render's target, follow) | most KiB | exit
  while IFS='|' read -r module command most expected; do
    command=${command/MXM/$mxm}
    command=${command/SHOW/$program}
    tail=()
    [[ $command == *render ]] && tail=(/dev/null --seconds 1)
    # shellcheck disable=SC2086
    /usr/bin/time -f %M -o "$work/peak" $command "$work/$module" "${tail[@]}" >/dev/null 2>"$work/stderr"
    status=$?
    peak=$(tail -1 "$work/peak")
    if [ "$status" = "$expected" ] && [ "$peak" -le "$most" ]; then
      echo "ok: $module ${command##*/}: exit $status, $peak KiB"
    else
      fail "$module ${command##*/}: exit $status, $peak KiB (at most $most): $(head -2 "$work/stderr")"
    fi
  done <<CASES
loops.xm|MXM info|32768|0
loops.xm|MXM render|32768|0
loops.xm|SHOW --headless --stop-after-frames 10 --module|32768|0
large16.xm|MXM info|131072|0
large16.xm|MXM render|131072|0
large16.xm|SHOW --headless --stop-after-frames 10 --module|131072|0
large8.xm|MXM info|131072|0
large8.xm|MXM render|131072|0
large8.xm|SHOW --headless --stop-after-frames 10 --module|131072|0
huge.xm|MXM info|32768|1
huge.xm|SHOW --headless --stop-after-frames 10 --module|32768|2
CASES
  grep -q "more than the 256 MiB" "$work/stderr" || fail "the huge sample's refusal: $(cat "$work/stderr")"
else
  echo "skipped: peak memory (no /usr/bin/time)"
fi

# Out of memory, at the file's reading and at its conversion: one line naming what could not be
# had, exit 2, no output and no temporary.
limits="60000 150000"
if ldd "$mxm" 2>/dev/null | grep -q libasan; then
  echo "skipped: out of memory (a sanitizer build reserves its shadow memory beyond any such limit)"
  limits=""
fi
for limit in $limits; do
  (ulimit -v $limit && exec "$mxm" render "$work/large8.xm" "$work/out.wav") >/dev/null 2>"$work/stderr"
  status=$?
  [ $status = 2 ] && [ "$(grep -c . "$work/stderr")" = 1 ] && grep -q "out of memory for .*large8.xm" "$work/stderr" &&
    ! ls "$work"/out.wav* >/dev/null 2>&1 || fail "mxm render under ulimit -v $limit: exit $status, $(head -3 "$work/stderr")"
  (ulimit -v $limit && exec "$program" --headless --stop-after-frames 10 --wav "$work/out.wav" --module "$work/large8.xm") \
    >/dev/null 2>"$work/stderr"
  status=$?
  [ $status = 2 ] && [ "$(grep -c . "$work/stderr")" = 1 ] && grep -q "out of memory for .*large8.xm" "$work/stderr" &&
    ! ls "$work"/out.wav* >/dev/null 2>&1 || fail "the show under ulimit -v $limit: exit $status, $(head -3 "$work/stderr")"
done
rm -f "${work:?}/large8.xm" "${work:?}/large16.xm" "${work:?}/huge.xm" "${work:?}/loops.xm"
litter
echo "ok: memory"

echo "$failures failures"
[ $failures = 0 ]
