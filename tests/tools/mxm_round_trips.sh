#!/usr/bin/env bash
# For the built-in module and every XM test module MXM can hold: export to XM and import back
# must give the same bytes; the exported XM must open in openmpt123 and xmp; the song lengths
# are tabled against ours. Fails on a round-trip difference, on an XM the peers cannot open,
# or when the built-in module's length differs from openmpt123's by more than 0.1 s.
# XM-TESTS "-" checks the built-in module alone. Without the XM test folder nothing is checked
# and the exit status is 77 (skipped); given xm_check, a module its rules name that the folder
# lacks is a failure.
set -uo pipefail
mxm=$1 builder=$2 score=$3 xmtests=$4 xmcheck=${5:-}
if [ "$xmtests" != - ] && [ ! -d "$xmtests" ]; then
  echo "no XM test modules at $xmtests: nothing checked, skipped (mxm_round_trip_builtin checks the built-in module)"
  exit 77
fi
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
"$builder" --score "$score" --mxm "$work/builtin.mxm" || exit 1
modules=("$work/builtin.mxm")
failures=0
if [ "$xmtests" != - ]; then
  modules+=("$xmtests"/*/*.xm)
  if [ -n "$xmcheck" ]; then
    names=$("$xmcheck" --list) || exit 1
    while read -r name; do
      [ -f "$xmtests/$name" ] || { echo "missing from $xmtests: $name"; failures=$((failures + 1)); }
    done <<<"$names"
  fi
fi
peers=1
command -v openmpt123 >/dev/null && command -v xmp >/dev/null || { echo "note: openmpt123 or xmp missing: peers not checked"; peers=0; }
held=0 refused=0
printf '%-38s %-10s %-9s %10s %10s %8s\n' module round-trip peers ours openmpt xmp
for module in "${modules[@]}"; do
  name=$(basename "$module")
  [ "$module" = "$work/builtin.mxm" ] || name=$(basename "$(dirname "$module")")/$name
  base="$work/m"
  rm -f "$base".*
  if [[ $module == *.mxm ]]; then
    cp "$module" "$base.mxm"
  elif ! reason=$("$mxm" import "$module" "$base.mxm" 2>&1); then
    refused=$((refused + 1))
    printf '%-38s %-10s %s\n' "$name" "not held" "${reason#mxm: *: }" | cut -c1-160
    continue
  fi
  held=$((held + 1))
  result=same
  if ! "$mxm" export "$base.mxm" "$base.xm" 2>"$base.err" || ! "$mxm" import "$base.xm" "$base.2.mxm" 2>>"$base.err"; then
    result="FAILED: $(head -1 "$base.err")"
  elif ! cmp -s "$base.mxm" "$base.2.mxm"; then
    result="DIFFERS at $(cmp "$base.mxm" "$base.2.mxm" | sed 's/.*byte //')"
  fi
  ours=$("$mxm" info "$base.mxm" | sed -n 's/^duration: \([0-9.]*\) s.*/\1/p')
  open=- omsec=- xmpsec=-
  if [ $peers = 1 ] && [ -f "$base.xm" ]; then
    om=$(openmpt123 --info "$base.xm" 2>/dev/null | sed -n 's/^Duration...: //p')
    xd=$(xmp --load-only -v "$base.xm" 2>&1 | sed -n 's/^Duration *: //p')
    open=ok
    [ -n "$om" ] && omsec=$(awk -F: '{printf "%.3f", $1 * 60 + $2}' <<<"$om") || open=FAILED
    [ -n "$xd" ] && xmpsec=$(sed -E 's/([0-9]+)min([0-9]+)s/\1 \2/' <<<"$xd" | awk '{print $1 * 60 + $2}') || open=FAILED
  fi
  printf '%-38s %-10s %-9s %10s %10s %8s\n' "$name" "$result" "$open" "$ours" "$omsec" "$xmpsec"
  [ "$result" = same ] || failures=$((failures + 1))
  [ "$open" != FAILED ] || failures=$((failures + 1))
  if [ "$name" = builtin.mxm ] && [ "$omsec" != - ]; then
    awk -v a="$ours" -v b="$omsec" 'BEGIN { d = a - b; exit !(d < 0.1 && d > -0.1) }' ||
      { echo "the built-in module's length differs from openmpt123's"; failures=$((failures + 1)); }
  fi
done
echo "modules MXM holds: $held (round trips checked), not held: $refused, failures: $failures"
[ $failures = 0 ]
