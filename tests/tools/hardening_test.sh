#!/usr/bin/env bash
# The Release programs carry Debian's hardening, as readelf reads it back from each binary: a
# position-independent executable (type DYN), relocations bound at start-up (BIND_NOW, or NOW
# among the flags) in a segment made read-only afterwards (GNU_RELRO), stack canaries
# (__stack_chk_fail) and fortified calls (some __*_chk). Builds without the flags (Debug,
# the sanitizer and fuzz builds) are skipped. The check is first tried on a small program
# made without the flags, which it must refuse.
# Usage: hardening_test.sh HARDENED PROGRAM...    (HARDENED: the build's ON or OFF)
set -uo pipefail
hardened=$1
shift

if [ "$hardened" != ON ]; then
  echo "SKIP: only a Release build is hardened"
  exit 77
fi
command -v readelf >/dev/null || { echo "SKIP: readelf is not installed (binutils)"; exit 77; }
fail() { echo "FAIL: $*" >&2; exit 1; }

# Prints what the binary lacks, one item a line; nothing when it is hardened. Each reading is
# taken whole before grep looks at it: with pipefail, a grep -q that stops at its first match
# could otherwise fail the pipe through the writer's SIGPIPE.
lacks() {
  local binary=$1 header dynamic segments symbols
  header=$(readelf -h "$binary")
  grep -Eq 'Type: +DYN' <<<"$header" || echo "a position-independent executable"
  dynamic=$(readelf -d "$binary")
  grep -Eq 'BIND_NOW|FLAGS.*\bNOW\b' <<<"$dynamic" || echo "binding at start-up (BIND_NOW)"
  segments=$(readelf -lW "$binary")
  grep -q GNU_RELRO <<<"$segments" || echo "a read-only relocation segment (GNU_RELRO)"
  symbols=$(readelf --dyn-syms -W "$binary")
  grep -q '__stack_chk_fail' <<<"$symbols" || echo "stack canaries (__stack_chk_fail)"
  grep -Eq '__[a-z]+_chk\b' <<<"$symbols" || echo "fortified calls (__*_chk)"
}

work=$(mktemp -d /tmp/tirnel-hardening-XXXXXX)
trap 'rm -rf "$work"' EXIT
if command -v cc >/dev/null; then
  printf '%s\n' '#include <stdio.h>' \
    'int main(int argc, char** argv) { char b[16]; snprintf(b, sizeof b, "%s", argv[0]);' \
    '  puts(b); return argc; }' >"$work/plain.c"
  cc -O2 -no-pie -fno-stack-protector -U_FORTIFY_SOURCE -Wl,-z,norelro -Wl,-z,lazy \
    "$work/plain.c" -o "$work/plain" || fail "cannot build the unhardened sample"
  [ "$(lacks "$work/plain" | wc -l)" -eq 5 ] ||
    fail "the check passes a program without the flags: $(lacks "$work/plain")"
fi

for program in "$@"; do
  missing=$(lacks "$program")
  [ -z "$missing" ] || fail "$program lacks: $(echo "$missing" | paste -sd ';')"
done
echo "PASS: $# programs hardened"
