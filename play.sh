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
  echo "No display found. Run the show without a window with: build/plonkworthy --headless" >&2
  exit 1
fi
exec build/plonkworthy "$@"
