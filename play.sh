#!/usr/bin/env bash
# Installs what is missing, builds and plays the intro. Arguments are passed to the program,
# which runs in the folder play.sh was called from (files it names and F12 pictures are there);
# the build goes to build/ in the checkout. PLONK_JOBS=N: parallel build jobs (default all cores).
# What the installing and the build print goes to stderr: stdout is the program's alone (a frame
# log or a WAV on '-').
set -euo pipefail
here=$(pwd)
checkout=$(cd "$(dirname "$0")" && pwd)
cd "$checkout"
# --web: build the show for the browser and serve it (scripts/web-build.sh; --no-serve only builds).
if [ "${1:-}" = "--web" ]; then shift; exec scripts/web-build.sh "$@"; fi
. scripts/setup.sh
plonk_install 'build*' >&2
if [ -f build/CMakeCache.txt ]; then
  cmake -S . -B build >/dev/null  # as it was configured (another build type stays)
else
  cmake -S . -B build -DCMAKE_BUILD_TYPE=Release >/dev/null
fi
cmake --build build -j "$(plonk_jobs)" --target plonkworthy >&2
cd "$here"
if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ] && [ $# -eq 0 ]; then
  # No display: the show goes to a video instead (ffmpeg encodes it).
  echo "No display found: recording the show to plonkworthy.mp4 instead." >&2
  (cd "$checkout" && plonk_install 'video') >&2
  "$checkout/build/plonkworthy" --record plonkworthy.mp4 >/dev/null
  echo "The show is in $here/plonkworthy.mp4" >&2
  exit 0
fi
exec "$checkout/build/plonkworthy" "$@"
