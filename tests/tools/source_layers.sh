#!/usr/bin/env bash
# Which folder of src may include which: the platform and the show's fixed data are the ground
# floor and include nothing above them; the 3D renderer and the 2D effects stand side by side
# and never include each other (what they share the runtime hands over); the show's player
# (src/music) allocates nothing after start-up, so it never uses the module library
# (src/module), which does; only the runtime sees every subsystem. Emscripten's headers belong
# to the web host alone. Lists every include that breaks a rule and fails.
set -uo pipefail
cd "$1/src" || exit 1
failures=0
# folder  the folders whose headers it must not include
rules=(
  "platform data music module runtime render3d effects palette"
  "data platform music module runtime render3d effects palette"
  "render3d effects palette music module runtime"
  "effects render3d palette music module runtime"
  "palette render3d effects music module runtime"
  "music render3d effects palette module runtime"
)
for rule in "${rules[@]}"; do
  read -r folder forbidden <<<"$rule"
  for other in $forbidden; do
    if hits=$(grep -rn --include='*.cpp' --include='*.h' "#include \"$other/" "$folder"); then
      echo "$folder includes $other:"
      echo "$hits" | sed 's/^/  /'
      failures=$((failures + 1))
    fi
  done
done
# Emscripten's headers: in the web host's own files only.
if hits=$(grep -rn --include='*.cpp' --include='*.h' '#include <emscripten' . | grep -v '^\./platform/host_web[^/]*\.cpp:'); then
  echo "Emscripten headers outside the web host:"
  echo "$hits" | sed 's/^/  /'
  failures=$((failures + 1))
fi
[ $failures = 0 ] && echo "every include keeps to its layer"
[ $failures = 0 ]
