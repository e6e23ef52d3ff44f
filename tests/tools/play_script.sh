#!/usr/bin/env bash
# play.sh from another folder: the build is the checkout's, but relative paths in the options
# are the caller's, and so is the folder the outputs land in. Its stdout is the program's alone:
# the build's lines go to stderr, so a frame log on '-' can be piped on.
set -uo pipefail
checkout=$1 build=$2 mxm=$3
if [ "$(cd "$build" && pwd -P)" != "$(cd "$checkout" && pwd -P)/build" ]; then
  echo "skipped: the build under test is not the checkout's build/, which play.sh uses"
  exit 77
fi
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work" || exit 1
"$mxm" export --builtin tune.xm || exit 1
PLONK_JOBS=2 "$checkout/play.sh" --headless --module tune.xm --stop-after-frames 3 --frame-log log.txt \
  >stdout 2>stderr
status=$?
if [ $status = 0 ] && [ "$(grep -c '^frame ' log.txt 2>/dev/null)" = 3 ]; then
  echo "ok: play.sh read tune.xm and wrote log.txt in $work"
else
  echo "FAILED: play.sh from $work: exit $status, $(grep -v '^\[' stderr | head -3)"
  exit 1
fi
PLONK_JOBS=2 "$checkout/play.sh" --headless --stop-after-frames 3 --frame-log - >stdout 2>stderr
status=$?
if [ $status = 0 ] && [ "$(grep -vc '^frame [0-9]* [0-9a-f]*$\|^final [0-9a-f]*$' stdout)" = 0 ] &&
   [ "$(grep -c '^frame ' stdout)" = 3 ]; then
  echo "ok: play.sh --frame-log - gave the frame log alone on stdout"
else
  echo "FAILED: play.sh --frame-log -: exit $status, stdout begins: $(grep -v '^frame ' stdout | head -2)"
  exit 1
fi
