#!/usr/bin/env bash
# Fails when a test program of a lower layer carries code of a higher one: what the linker
# took into the program shows which layers it really depends on.
# Usage: symbol_check.sh PROGRAM LIBRARY...
#   PROGRAM  a linked test program, e.g. test_core
#   LIBRARY  the static libraries of the layers it must not contain
set -uo pipefail

program=$1
shift
defined() { nm --defined-only "$@" 2>/dev/null | awk 'NF == 3 && $2 ~ /^[TDBR]$/ { print $3 }'; }
upper=$(defined "$@" | sort -u)
[ -n "$upper" ] || { echo "no symbols read from $*"; exit 1; }
found=$(comm -12 <(echo "$upper") <(defined "$program" | sort -u))
if [ -n "$found" ]; then
  echo "$(basename "$program") holds code of $(for l in "$@"; do basename "$l"; done | tr '\n' ' '):"
  echo "$found" | head -20 | c++filt
  exit 1
fi
echo "$(basename "$program") holds no code of the layers above it"
