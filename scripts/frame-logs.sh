#!/usr/bin/env bash
# The whole show's frame logs at 70 and 60 Hz, kept in tests/data/ as the regression guard of
# every pixel and colour of every frame.
#   scripts/frame-logs.sh update [BINARY]        rewrite both logs (after a deliberate change)
#   scripts/frame-logs.sh check FPS [BINARY]     compare a fresh log with the kept one
set -euo pipefail
cd "$(dirname "$0")/.."
mode=${1:-}
case "$mode" in
  update)
    binary=${2:-build/plonkworthy}
    for fps in 70 60; do
      "$binary" --headless --fps "$fps" --frame-log "tests/data/framelog-$fps.txt" >/dev/null
      echo "tests/data/framelog-$fps.txt: $(grep -c '^frame ' "tests/data/framelog-$fps.txt") frames"
    done
    ;;
  check)
    fps=${2:?usage: scripts/frame-logs.sh check FPS [BINARY]}
    binary=${3:-build/plonkworthy}
    kept="tests/data/framelog-$fps.txt"
    if [ ! -f "$kept" ]; then
      echo "frame-logs: no log is kept for $fps Hz ($kept); the kept ones are at 70 and 60 Hz" >&2
      exit 2
    fi
    fresh=$(mktemp)
    trap 'rm -f "$fresh"' EXIT
    "$binary" --headless --fps "$fps" --frame-log "$fresh" >/dev/null
    if ! cmp -s "$kept" "$fresh"; then
      echo "The show at $fps Hz no longer gives the frames kept in $kept. First differences:"
      diff "$kept" "$fresh" | head -n 10 || true
      echo "$(diff "$kept" "$fresh" | grep -c '^>' || true) lines differ. If the change is meant, rewrite the logs with:"
      echo "    scripts/frame-logs.sh update"
      exit 1
    fi
    echo "$kept: $(grep -c '^frame ' "$kept") frames, all the same"
    ;;
  *)
    echo "usage: scripts/frame-logs.sh update [BINARY] | check FPS [BINARY]" >&2
    exit 2
    ;;
esac
