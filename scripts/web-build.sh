#!/usr/bin/env bash
# Builds the show for the web into build-web/ with Debian's emscripten (the page in
# build-web/page/, the same program for node in build-web/plonkworthy-node.js) and serves the
# page on 127.0.0.1. Options: --no-serve (only build), --port N. PLONK_WERROR=ON: warnings fail.
set -euo pipefail
cd "$(dirname "$0")/.."
. scripts/setup.sh

serve=1
port=${PLONK_WEB_PORT:-8000}
while [ $# -gt 0 ]; do
  case "$1" in
    --no-serve) serve=0 ;;
    --port) [ $# -ge 2 ] || { echo "web-build: --port needs a number" >&2; exit 2; }; port=$2; shift ;;
    *) echo "web-build: unknown option $1 (use --no-serve or --port N)" >&2; exit 2 ;;
  esac
  shift
done
case "$port" in ''|*[!0-9]*) echo "web-build: --port needs a number, not $port" >&2; exit 2 ;; esac

plonk_install 'web'
# emscripten's optimiser runs on node with the JavaScript modules of Debian's packages.
export NODE_PATH=/usr/share/nodejs
emcmake cmake -S . -B build-web -DCMAKE_BUILD_TYPE=Release -DPLONK_WINDOW=OFF -DPLONK_TESTS=OFF \
  -DPLONK_WERROR="${PLONK_WERROR:-OFF}" -DCMAKE_CXX_FLAGS_RELEASE="-O2 -DNDEBUG" \
  -DCMAKE_EXE_LINKER_FLAGS_RELEASE=-O2 2> >(grep -v '^configure: ' >&2) >/dev/null
cmake --build build-web -j "$(plonk_jobs)"
size=$(cat build-web/page/* | wc -c)
echo "The page: build-web/page/ ($((size / 1024)) KiB); for node: build-web/plonkworthy-node.js"

[ "$serve" -eq 1 ] || exit 0
# The first free port from the one asked for.
port=$(python3 - "$port" <<'PY'
import socket, sys
port = int(sys.argv[1])
for candidate in range(port, port + 100):
    with socket.socket() as s:
        try:
            s.bind(("127.0.0.1", candidate))
        except OSError:
            continue
        print(candidate)
        break
else:
    sys.exit("web-build: no free port from %d" % port)
PY
)
echo "Open http://127.0.0.1:$port/ in a browser to watch the show (Ctrl+C stops the server)."
exec python3 -m http.server --bind 127.0.0.1 --directory build-web/page "$port"
