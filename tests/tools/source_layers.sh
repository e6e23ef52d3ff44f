#!/usr/bin/env bash
# Which folder of src may include which: the platform is the ground floor and includes nothing
# above it; the show's player (src/music) allocates nothing after start-up, so it never uses the
# module library (src/module), which does. Lists every include that breaks a rule and fails.
set -uo pipefail
cd "$1/src" || exit 1
failures=0
# folder  the folders whose headers it must not include
rules=(
  "platform music module runtime render3d effects palette"
  "music module runtime"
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
[ $failures = 0 ] && echo "every include keeps to its layer"
[ $failures = 0 ]
