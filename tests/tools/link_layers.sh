#!/usr/bin/env bash
# The link graph follows the layers: the window and the sound device (SDL2, X11) reach the
# program only, never the tools. Usage: link_layers.sh PROGRAM TOOL...; the program is built
# with its window when PLONK_WINDOW is ON in the environment.
set -uo pipefail
program=$1
shift
libraries='libSDL2|libX11'
failures=0
if [ "${PLONK_WINDOW:-OFF}" = ON ]; then
  # Without the libraries in the program the check below would prove nothing.
  if ! ldd "$program" | grep -Eq "$libraries"; then
    echo "the program does not link SDL2 and X11: nothing to compare the tools with"
    exit 77
  fi
fi
for tool in "$@"; do
  if hits=$(ldd "$tool" | grep -E "$libraries"); then
    echo "$(basename "$tool") links the window's libraries:"
    echo "$hits" | sed 's/^/  /'
    failures=$((failures + 1))
  fi
done
[ $failures = 0 ] && echo "no tool links SDL2 or X11 ($# tools)"
[ $failures = 0 ]
