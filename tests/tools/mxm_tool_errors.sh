#!/usr/bin/env bash
# Bad input to the mxm tool and to --module: one clear line on stderr, a non-zero exit, and no
# output file (not even a partial one) left behind.
set -uo pipefail
mxm=$1 builder=$2 score=$3 program=$4
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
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
# command | expected exit | output that must not exist | what stderr must say
check() {
  local expected=$1 output=$2 says=$3
  shift 3
  rm -f "$work/out".*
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
check 1 "" "cannot write" "$mxm" import "$work/good.xm" "$work/no/such/dir/out.mxm"
# A refused conversion leaves no output and no temporary file.
check 1 out "cannot hold it exactly" "$mxm" export "$work/odd.mxm" "$work/out.xm"
check 2 "" "unknown command" "$mxm" frobnicate x
check 2 "" "takes two files" "$mxm" export "$work/good.mxm"
check 2 "" "--rate" "$mxm" render "$work/good.mxm" "$work/out.wav" --rate 7
check 2 "" "neither an MXM nor an XM" "$program" --headless --module "$work/junk.bin"
check 2 "" "not a valid MXM module" "$program" --headless --module "$work/short.mxm"
check 2 "" "cannot open" "$program" --headless --module "$work/missing.xm"
# Without a window nothing would end a song that never reaches the last cue: refused, not a hang.
check 2 "" "never reaches order 35 row 32" timeout 60 "$program" --headless --module "$work/two-orders.mxm"
# The check command: exit 1 and the problem with its offset on stdout.
"$mxm" check "$work/short.mxm" >"$work/stdout" 2>&1
if [ $? = 1 ] && grep -q "0x1c: sample data block" "$work/stdout"; then echo "ok: check short.mxm -> 1"; else echo "FAILED: check short.mxm"; failures=$((failures + 1)); fi
"$mxm" check "$work/good.mxm" >"$work/stdout" 2>&1 || { echo "FAILED: check good.mxm"; failures=$((failures + 1)); }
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
echo "$failures failures"
[ $failures = 0 ]
