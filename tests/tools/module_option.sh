#!/usr/bin/env bash
# --module with the built-in module written out as .mxm and as .xm plays exactly the show the
# built-in module plays: the same frame log, frame for frame.
set -uo pipefail
mxm=$1 builder=$2 score=$3 program=$4
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
"$builder" --score "$score" --mxm "$work/tune.mxm" && "$mxm" export "$work/tune.mxm" "$work/tune.xm" || exit 1
"$program" --headless --frame-log "$work/builtin.log" >/dev/null || exit 1
failures=0
for tune in tune.mxm tune.xm; do
  "$program" --headless --module "$work/$tune" --frame-log "$work/$tune.log" >/dev/null 2>"$work/stderr" || {
    echo "FAILED: --module $tune: $(head -1 "$work/stderr")"; failures=$((failures + 1)); continue; }
  if cmp -s "$work/builtin.log" "$work/$tune.log"; then
    echo "ok: --module $tune: $(wc -l <"$work/$tune.log") frames as with the built-in module"
  else
    echo "FAILED: --module $tune: the frame log differs from the built-in module's"; failures=$((failures + 1))
  fi
done
[ $failures = 0 ]
