#!/usr/bin/env bash
# The Debian package: built by scripts/package.sh, unpacked into a fresh folder and run from
# another one (the whole show's frame log, mxm on a module), its manuals rendered without
# warnings, its desktop entry validated, lintian without errors; where this runs as root and
# apt-get can install it without pulling in anything else, installed and removed again.
set -euo pipefail
cd "$(dirname "$0")/../.."
. scripts/setup.sh

if ! (plonk_install 'package') >/dev/null 2>&1; then
  echo "SKIP package: the packaging tools (scripts/deps/package.list) cannot be installed here"
  exit 0
fi
deb=$(PLONK_WERROR=ON scripts/package.sh | tail -1)
source_dir=$(pwd)
work=$(mktemp -d)
installed=0
cleanup() {
  if [ "$installed" = 1 ]; then
    DEBIAN_FRONTEND=noninteractive apt-get purge -y -qq plonkworthy >/dev/null 2>&1 ||
      echo "FAIL could not remove the installed package: apt-get purge plonkworthy"
  fi
  rm -rf "$work"
}
trap cleanup EXIT
trap 'exit 130' INT TERM
failed=0
ok() { echo "ok   $*"; }
fail() { echo "FAIL $*"; failed=1; }

# The name, version and fields.
version=$(dpkg-deb -f "$deb" Version)
arch=$(dpkg --print-architecture)
[ "$(basename "$deb")" = "plonkworthy_${version}_${arch}.deb" ] && ok "$(basename "$deb")" ||
  fail "the package is called $(basename "$deb"), not plonkworthy_${version}_${arch}.deb"
depends=$(dpkg-deb -f "$deb" Depends)
echo "     Depends: $depends"
for lib in libc6 libsdl2-2.0-0 libstdc++6; do
  grep -q "\b$lib\b" <<<"$depends" || fail "Depends lacks $lib"
done
[ "$(dpkg-deb -f "$deb" Recommends)" = ffmpeg ] || fail "Recommends is not ffmpeg"
[ "$(dpkg-deb -f "$deb" Section)" = games ] || fail "Section is not games"

# Unpacked into a fresh folder and run from another: nothing may come from the source tree.
root=$work/root
dpkg-deb -x "$deb" "$root"
mkdir "$work/elsewhere"
cd "$work/elsewhere"
said=$("$root/usr/games/plonkworthy" --version)
[ "$said" = "plonkworthy $version" ] && ok "--version: $said" || fail "--version says '$said', the package is $version"
if "$root/usr/games/plonkworthy" --headless --frame-log - >frames.log 2>signoff.txt &&
   cmp -s frames.log "$source_dir/tests/data/framelog-70.txt"; then
  ok "the installed plonkworthy --headless --frame-log -: $(wc -l <frames.log) lines as tests/data/framelog-70.txt"
else
  fail "the installed program's frame log differs from tests/data/framelog-70.txt: $(head -1 signoff.txt)"
fi
"$source_dir/build-package/tools/module_builder/module_builder" \
  --score "$source_dir/tools/module_builder/plonkworthy.score" --mxm tune.mxm
if "$root/usr/bin/mxm" info tune.mxm >info.txt && "$root/usr/bin/mxm" export tune.mxm tune.xm &&
   "$root/usr/bin/mxm" info tune.xm >info-xm.txt && "$root/usr/bin/mxm" check tune.mxm >/dev/null; then
  ok "the installed mxm: info, export, check ($(wc -l <info.txt) lines of info)"
else
  fail "the installed mxm failed on the built-in module"
fi
if grep -rlF -e "$source_dir" "$root" >paths.txt; then
  fail "installed files name the source tree: $(tr '\n' ' ' <paths.txt)"
else
  ok "no installed file names the source tree"
fi
cd "$source_dir"

# The manuals, the desktop entry, the icons, the web page.
for page in usr/share/man/man6/plonkworthy.6.gz usr/share/man/man1/mxm.1.gz; do
  [ -f "$root/$page" ] || { fail "no $page"; continue; }
  warnings=$( { zcat "$root/$page" | groff -man -ww -z; } 2>&1;
              { LC_ALL=C.UTF-8 MANWIDTH=80 man --warnings -l "$root/$page" >/dev/null; } 2>&1)
  [ -z "$warnings" ] && ok "$page renders without warnings" || fail "$page: $warnings"
done
desktop=$root/usr/share/applications/plonkworthy.desktop
if messages=$(desktop-file-validate "$desktop" 2>&1) && [ -z "$messages" ]; then
  ok "desktop-file-validate plonkworthy.desktop"
else
  fail "desktop-file-validate: $messages"
fi
for size in 32 64 256; do
  icon=$root/usr/share/icons/hicolor/${size}x${size}/apps/plonkworthy.png
  file -b "$icon" 2>/dev/null | grep -q "PNG image data, $size x $size" ||
    fail "no ${size}x${size} PNG icon: $(file -b "$icon" 2>&1)"
done
if [ -f build-web/page/index.html ]; then
  [ -f "$root/usr/share/plonkworthy/web/index.html" ] && ok "the web page is in usr/share/plonkworthy/web" ||
    fail "build-web/page/ was built but the package has no usr/share/plonkworthy/web"
fi

# lintian: no errors; the warnings and the overridden tags with their reasons are listed.
lintian --tag-display-limit 0 --show-overrides "$deb" >"$work/lintian.txt" 2>&1 || true
grep -v '^running with root privileges' "$work/lintian.txt" | sed 's/^/     lintian: /' || true
if grep -q '^E: ' "$work/lintian.txt"; then
  fail "lintian reports errors"
else
  ok "lintian: no errors, $(grep -c '^W: ' "$work/lintian.txt" || true) warnings, $(grep -c '^O: ' "$work/lintian.txt" || true) overridden (packaging/lintian-overrides says why)"
fi

# apt-get install and remove: only as root, only when the package is not installed yet and
# would bring nothing else with it, so the machine is left as it was.
if [ "$(id -u)" -ne 0 ]; then
  echo "SKIP apt-get install: not root"
elif dpkg-query -W -f='${Status}' plonkworthy 2>/dev/null | grep -q 'install ok installed'; then
  echo "SKIP apt-get install: plonkworthy is installed on this machine already"
elif ! plan=$(apt-get install -s --no-install-recommends "./$deb" 2>&1); then
  fail "apt-get cannot install the package: $(grep -m1 -E '^E:|Depends:' <<<"$plan")"
elif [ "$(grep -c '^Inst ' <<<"$plan")" != 1 ]; then
  echo "SKIP apt-get install: it would also install $(grep '^Inst ' <<<"$plan" | grep -v '^Inst plonkworthy ' | cut -d' ' -f2 | tr '\n' ' ')"
else
  installed=1
  if ! out=$(DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends "./$deb" 2>&1); then
    installed=0
    echo "SKIP apt-get install: $(grep -m1 '^E:' <<<"$out")"
  else
    (cd "$work" && [ "$(/usr/games/plonkworthy --version)" = "plonkworthy $version" ] &&
       /usr/games/plonkworthy --headless --frame-log - 2>/dev/null |
       cmp -s - "$source_dir/tests/data/framelog-70.txt" && man -w plonkworthy >/dev/null &&
       man -w mxm >/dev/null) && ok "apt-get install ./$(basename "$deb"): /usr/games/plonkworthy runs, man finds both pages" ||
      fail "the package installed with apt-get does not run or its manuals are not found"
    DEBIAN_FRONTEND=noninteractive apt-get purge -y -qq plonkworthy >/dev/null 2>&1 && installed=0 ||
      fail "apt-get purge plonkworthy failed"
    if [ -e /usr/games/plonkworthy ] || dpkg-query -W -f='${Status}' plonkworthy 2>/dev/null | grep -q installed; then
      fail "apt-get purge left plonkworthy behind"
    else
      ok "apt-get purge plonkworthy: removed again"
    fi
  fi
fi
exit "$failed"
