#!/usr/bin/env bash
# Builds the Debian package plonkworthy_VERSION_ARCH.deb with CPack from a release build in
# build-package/ (or --build-dir DIR) and prints the package's path on the last line.
# Install it with: sudo apt-get install ./build-package/package/plonkworthy_*.deb
# PLONK_WERROR=ON: warnings fail the build; PLONK_JOBS=N: parallel jobs (default all cores).
set -euo pipefail
cd "$(dirname "$0")/.."
. scripts/setup.sh

dir=build-package
while [ $# -gt 0 ]; do
  case "$1" in
    --build-dir) [ $# -ge 2 ] || { echo "package: --build-dir needs a folder" >&2; exit 2; }; dir=$2; shift ;;
    *) echo "package: unknown option $1 (use --build-dir DIR)" >&2; exit 2 ;;
  esac
  shift
done

plonk_install 'build'
plonk_install 'package'
jobs=${PLONK_JOBS:-$(plonk_jobs)}
if [ ! -f "$dir/CMakeCache.txt" ]; then
  cmake -S . -B "$dir" -DCMAKE_BUILD_TYPE=Release -DPLONK_TESTS=OFF -DPLONK_WERROR="${PLONK_WERROR:-OFF}" >/dev/null
else
  cmake -S . -B "$dir" >/dev/null
fi
cmake --build "$dir" -j "$jobs" >/dev/null
rm -f "$dir"/package/plonkworthy_*.deb
(cd "$dir" && cpack -G DEB >/dev/null 2> >(grep -v '^CPackDeb: - Generating dependency list' >&2))
ls "$dir"/package/plonkworthy_*.deb
