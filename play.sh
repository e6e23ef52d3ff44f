#!/usr/bin/env bash
# Installs what is missing, builds and plays the intro. Arguments are passed to the program.
set -euo pipefail
cd "$(dirname "$0")"
# --web: build the show for the browser and serve it (scripts/web-build.sh; --no-serve only builds).
if [ "${1:-}" = "--web" ]; then shift; exec scripts/web-build.sh "$@"; fi
. scripts/setup.sh
plonk_install 'build*'
cmake -S . -B build -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build build -j "$(plonk_jobs)" --target plonkworthy
if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ] && [ $# -eq 0 ]; then
  # No display: the show goes to a video instead (ffmpeg encodes it).
  echo "No display found: recording the show to plonkworthy.mp4 instead." >&2
  plonk_install 'video'
  build/plonkworthy --record plonkworthy.mp4 >/dev/null
  echo "The show is in $(pwd)/plonkworthy.mp4" >&2
  exit 0
fi
exec build/plonkworthy "$@"
