#!/usr/bin/env bash
# Sanitizer stage: the program, the tools and the tests built once more with AddressSanitizer
# and UndefinedBehaviorSanitizer (build-asan/), then the whole headless show (frames, sound
# track) and the unit and tool tests run under them. Any report fails the stage.
set -euo pipefail
cd "$(dirname "$0")/../.."
build=build-asan
flags="-fsanitize=address,undefined -fno-sanitize-recover=all -fno-omit-frame-pointer -g"
cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DPLONK_WERROR=OFF \
  -DCMAKE_C_FLAGS="$flags" -DCMAKE_CXX_FLAGS="$flags" -DCMAKE_EXE_LINKER_FLAGS="-fsanitize=address,undefined" >/dev/null
if ! cmake --build "$build" -j "$(nproc)" >"$build/build.log" 2>&1; then
  grep -E 'error|Error' "$build/build.log" | head -20 >&2
  exit 1
fi
export ASAN_OPTIONS=abort_on_error=0:halt_on_error=1:detect_leaks=1
export UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1
# The intro's buffers are obtained once and never freed, on purpose; tests that set the intro
# up again drop earlier sets. Every other leak is reported.
suppressions=$(mktemp)
echo "leak:Allocate" >"$suppressions"
export LSAN_OPTIONS=suppressions=$suppressions:print_suppressions=0

work=$(mktemp -d)
trap 'rm -rf "$work" "$suppressions"' EXIT
echo "the whole show, headless, with its frame log and sound track"
"$build/plonkworthy" --headless --frame-log "$work/frames.log" --wav "$work/show.wav" >"$work/out" 2>"$work/err" || {
  cat "$work/err" >&2
  echo "FAILED: the show under the sanitizers" >&2
  exit 1
}
if [ -s "$work/err" ]; then
  cat "$work/err" >&2
  echo "FAILED: the sanitizers reported on the show" >&2
  exit 1
fi
# The same frames as the plain build: sanitizers must not change a single pixel.
if [ -f tests/data/framelog-70.txt ] && ! cmp -s "$work/frames.log" tests/data/framelog-70.txt; then
  echo "FAILED: the show's frame log under the sanitizers differs from tests/data/framelog-70.txt" >&2
  exit 1
fi
echo "ok: $(grep -c '^frame' "$work/frames.log") frames, $(stat -c %s "$work/show.wav") bytes of sound"

# Unit and tool tests (the window and recording tests drive other programs and are left out).
(cd "$build" && ctest --output-on-failure -j "$(nproc)" -E 'ShowInWindow|NoDisplay|Recording')
