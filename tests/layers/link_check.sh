#!/usr/bin/env bash
# Fails when a program calls into a library it must not need: the functions it imports show
# what it really uses, whatever the linker was handed. Core's test program must call SDL and
# the C and C++ run-time alone, never the font, mixer, image, XML or compression libraries.
# Usage: link_check.sh PROGRAM [--self-test]
set -uo pipefail

# The prefixes of the functions of the libraries core must not call.
forbidden='^(TTF_|Mix_|IMG_|xml|Fc|FT_|inflate|deflate|gz|crc32|adler32|set_linebreaks|unibreak)'

imports() { nm -D --undefined-only "$1" 2>/dev/null | awk '{ print $NF }' | sed 's/@.*//'; }

check() {
  local found
  found=$(imports "$1" | grep -E "$forbidden" | sort -u)
  if [ -n "$found" ]; then
    echo "$(basename "$1") calls functions of a library above SDL:"
    echo "$found" | head -20
    return 1
  fi
}

program=$1
[ -n "$(imports "$program")" ] || { echo "no imports read from $program"; exit 1; }
check "$program" || exit 1
if [ "${2:-}" = --self-test ]; then
  # A program that does call the font library must be caught.
  planted=$(mktemp -d)
  trap 'rm -rf "$planted"' EXIT
  printf '#include <SDL/SDL_ttf.h>\nint main() { return TTF_Init(); }\n' >"$planted/uses_ttf.c"
  if cc "$planted/uses_ttf.c" -o "$planted/uses_ttf" $(pkg-config --cflags --libs SDL_ttf) \
    2>/dev/null; then
    if check "$planted/uses_ttf" >/dev/null; then
      echo "the check missed a program that calls TTF_Init"
      exit 1
    fi
  fi
fi
echo "$(basename "$program") calls SDL and the run-time alone: $(readelf -d "$program" |
  sed -n 's/.*Shared library: \[\(.*\)\]/\1/p' | tr '\n' ' ')"
