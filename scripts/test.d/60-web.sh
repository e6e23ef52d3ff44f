#!/usr/bin/env bash
# The web build: built with emscripten, it must show the same frames as the desktop build (node
# plays the whole show headless and the frame logs and tables are compared), and the page must
# play in Chromium (tests/web/page_check.js). Needs build/plonkworthy from test.sh.
set -euo pipefail
cd "$(dirname "$0")/../.."
. scripts/setup.sh

if ! (plonk_install 'web'); then
  echo "SKIP web: emscripten or chromium cannot be installed on this machine"
  exit 0
fi
for tool in emcmake node npm chromium; do
  command -v "$tool" >/dev/null || { echo "SKIP web: $tool is not installed"; exit 0; }
done

PLONK_WERROR=ON scripts/web-build.sh --no-serve
out=build-web/check
rm -rf "$out" && mkdir -p "$out"
failed=0

# The same program in WebAssembly: every frame of the show and every table as on the desktop.
build/plonkworthy --headless --fps 70 --frame-log - >"$out/native.log" 2>"$out/native.err"
node --no-experimental-fetch build-web/plonkworthy-node.js --headless --fps 70 --frame-log - \
  >"$out/node.log" 2>"$out/node.err"
python3 - "$out/native.log" "$out/node.log" <<'PY' || failed=1
import sys
native = open(sys.argv[1]).read().splitlines()
web = open(sys.argv[2]).read().splitlines()
differ = [i for i in range(max(len(native), len(web)))
          if i >= len(native) or i >= len(web) or native[i] != web[i]]
print("frame log: %d lines on the desktop, %d in WebAssembly, %d differ" % (len(native), len(web), len(differ)))
for i in differ[:5]:
    print("  line %d: %r / %r" % (i + 1, native[i] if i < len(native) else None, web[i] if i < len(web) else None))
sys.exit(1 if differ or not native else 0)
PY
if cmp -s "$out/native.err" "$out/node.err"; then
  echo "ok   the sign-off line is the same"
else
  echo "FAIL the sign-off line differs: $(cat "$out/native.err") / $(cat "$out/node.err")"; failed=1
fi
build/plonkworthy --headless --wav "$out/native.wav" >/dev/null 2>&1
node --no-experimental-fetch build-web/plonkworthy-node.js --headless --wav "$out/node.wav" >/dev/null 2>&1
if cmp -s "$out/native.wav" "$out/node.wav"; then
  echo "ok   the sound of the whole show is the same ($(wc -c <"$out/native.wav") bytes of WAV)"
else
  echo "FAIL the sound differs: $(cmp "$out/native.wav" "$out/node.wav" 2>&1 | head -1)"; failed=1
fi
# Whether the show is audible in its first seconds: the page must then play sound too.
audible=$(python3 - "$out/native.wav" <<'PY'
import array, sys, wave
with wave.open(sys.argv[1]) as w:
    samples = array.array("h", w.readframes(w.getframerate() * 4))
print(1 if samples and max(abs(v) for v in samples) > 328 else 0)
PY
)
rm -f "$out/native.wav" "$out/node.wav"
# PNG frames: the same encoder on both, the same bytes.
build/plonkworthy --headless --frames-out "$out/png-native" --frames 1,2000,9000 --stop-after-frames 9000 >/dev/null 2>&1
node --no-experimental-fetch build-web/plonkworthy-node.js --headless --frames-out "$out/png-node" \
  --frames 1,2000,9000 --stop-after-frames 9000 >/dev/null 2>&1
if [ "$(ls "$out/png-native" | wc -l)" = 3 ] && diff -r "$out/png-native" "$out/png-node" >/dev/null; then
  echo "ok   the PNG frames are the same (3 files)"
else
  echo "FAIL the PNG frames differ"; diff -rq "$out/png-native" "$out/png-node" || true; failed=1
fi
build/plonkworthy --tables-out "$out/tables-native" >/dev/null
node --no-experimental-fetch build-web/plonkworthy-node.js --tables-out "$out/tables-node" >/dev/null
if diff -r "$out/tables-native" "$out/tables-node" >/dev/null; then
  echo "ok   the precalculated tables are the same ($(ls "$out/tables-native" | wc -l) files)"
else
  echo "FAIL the precalculated tables differ:"; diff -rq "$out/tables-native" "$out/tables-node" || true
  failed=1
fi

# The page in Chromium, driven by playwright-core from the npm registry (no browser download).
tools=build-web/test-tools
if [ ! -f "$tools/node_modules/playwright-core/package.json" ]; then
  mkdir -p "$tools"
  npm install --prefix "$tools" --no-audit --no-fund --no-save --loglevel=error playwright-core@1.66.1
fi
port=$(python3 -c 'import socket; s = socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])')
python3 -m http.server --bind 127.0.0.1 --directory build-web/page "$port" >"$out/server.log" 2>&1 &
server=$!
trap 'kill "$server" 2>/dev/null || true' EXIT
for _ in $(seq 50); do
  python3 -c "import urllib.request; urllib.request.urlopen('http://127.0.0.1:$port/')" 2>/dev/null && break
  sleep 0.1
done
PLONK_AUDIBLE=$audible PLONK_PROGRAM=build/plonkworthy PLONK_PAGE_DIR=build-web/page \
  NODE_PATH="$tools/node_modules" node tests/web/page_check.js "http://127.0.0.1:$port/" || failed=1

size=$(cat build-web/page/index.html build-web/page/*.js build-web/page/*.css build-web/page/*.wasm | wc -c)
echo "page download: $size bytes (wasm $(wc -c <build-web/page/plonkworthy.wasm), JavaScript, HTML, CSS)"
exit "$failed"
