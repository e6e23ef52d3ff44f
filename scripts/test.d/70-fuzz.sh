#!/usr/bin/env bash
# Fuzzing stage: builds the module loaders' libFuzzer targets with clang, AddressSanitizer and
# UndefinedBehaviorSanitizer (build-fuzz/), replays the regression cases in tests/fuzz/ and a
# seed corpus made from the built-in module and the XM test modules, then fuzzes each target
# for a bounded time (PLONK_FUZZ_SECONDS, default 30). A crash fails the stage; its input is
# left in build-fuzz/crashes/ to be added to tests/fuzz/<target>/ once fixed.
set -euo pipefail
cd "$(dirname "$0")/../.."
root=$(pwd)
seconds=${PLONK_FUZZ_SECONDS:-30}
build=build-fuzz
flags="-fsanitize=address,undefined -fno-sanitize-recover=all -fsanitize=fuzzer-no-link -g -O1"
CC=clang CXX=clang++ cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DPLONK_FUZZ=ON \
  -DPLONK_TESTS=OFF -DPLONK_WINDOW=OFF -DCMAKE_C_FLAGS="$flags" -DCMAKE_CXX_FLAGS="$flags" >/dev/null
cmake --build "$build" -j "$(nproc)" --target fuzz_mxm_load fuzz_mxm_agree fuzz_xm_read mxm module_builder >/dev/null

# The XM test modules sit in the shared folder beside the checkout.
xmtests=${PLONK_XM_TESTS:-$root/../shared/xm-tests}
corpus="$build/corpus"
rm -rf "$corpus" && mkdir -p "$corpus/fuzz_mxm_load" "$corpus/fuzz_mxm_agree" "$corpus/fuzz_xm_read" "$build/crashes"
"$build/tools/module_builder/module_builder" --score tools/module_builder/plonkworthy.score \
  --mxm "$corpus/fuzz_mxm_load/builtin.mxm"
if [ -d "$xmtests" ]; then
  for file in "$xmtests"/*/*.xm; do
    name=$(basename "$(dirname "$file")")-$(basename "$file" .xm)
    # Small modules only: the large ones hold long recordings that slow every run down.
    [ "$(stat -c %s "$file")" -le 65536 ] || continue
    cp "$file" "$corpus/fuzz_xm_read/$name.xm"
    "$build/tools/mxm/mxm" import --lossy "$file" "$corpus/fuzz_mxm_load/$name.mxm" 2>/dev/null || true
  done
else
  echo "fuzz: no XM test modules at $xmtests; the seed corpus is the built-in module only"
fi
# The agreement target starts from the same MXM images as the loader's and its own regression
# cases (odd but valid images among them).
cp "$corpus/fuzz_mxm_load"/* tests/fuzz/fuzz_mxm_agree/* "$corpus/fuzz_mxm_agree/"
export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
status=0
for target in fuzz_mxm_load fuzz_mxm_agree fuzz_xm_read; do
  seeds=$(ls "$corpus/$target" | wc -l)
  cases=$(find "tests/fuzz/$target" -type f 2>/dev/null | sort || true)
  if [ -n "$cases" ]; then
    # shellcheck disable=SC2086
    "$build/tools/fuzz/$target" $cases >"$build/$target-regressions.log" 2>&1 ||
      { echo "fuzz: $target fails a regression case (see $build/$target-regressions.log)"; status=1; }
  fi
  log="$build/$target.log"
  if "$build/tools/fuzz/$target" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 \
      -max_len=65536 -artifact_prefix="$build/crashes/$target-" "$corpus/$target" >"$log" 2>&1; then
    last=$(grep -E '^#[0-9]+' "$log" | tail -1)
    echo "fuzz: $target: $seeds seeds, ${seconds} s: $(grep -E '^Done' "$log" | tail -1);" \
      "coverage $(sed -E 's/.*cov: ([0-9]+) ft: ([0-9]+) corp: ([0-9]+).*/\1 edges, \2 features, corpus \3/' <<<"$last")"
  else
    echo "fuzz: $target found a crash (input in $build/crashes/, log in $log):"
    grep -E 'ERROR|runtime error|SUMMARY|trap' "$log" | head -5
    status=1
  fi
done
exit $status
