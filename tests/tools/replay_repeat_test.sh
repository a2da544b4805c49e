#!/usr/bin/env bash
# A replay is repeatable: the same script played twice writes the same pictures byte for
# byte (the clocks, the random numbers and the working folder are the replay's own), writes
# the global save into the output folder, and leaves the game's folder as it was.
# Usage: replay_repeat_test.sh TIRNEL_REPLAY GAMEDIR SCRIPT
set -uo pipefail
replay=$1
game=$2
script=$3

work=$(mktemp -d /tmp/tirnel-repeat-XXXXXX)
trap 'rm -rf "$work"' EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }

before=$(ls -lR --time-style=full-iso "$game")
for run in first second; do
  "$replay" "$game" "$script" "$work/$run" || fail "the $run run ended with status $?"
done
[ "$(ls -lR --time-style=full-iso "$game")" = "$before" ] || fail "the game's folder changed"

pictures=$(cd "$work/first" && ls ./*.png 2>/dev/null)
[ -n "$pictures" ] || fail "the script took no pictures"
[ "$pictures" = "$(cd "$work/second" && ls ./*.png 2>/dev/null)" ] ||
  fail "the two runs took different pictures"
for picture in $pictures; do
  cmp -s "$work/first/$picture" "$work/second/$picture" || fail "$picture differs between the runs"
  [ "$(head -c 4 "$work/first/$picture" | tail -c 3)" = PNG ] || fail "$picture is no PNG file"
done
[ -s "$work/first/GlobalSave.xml" ] || fail "no GlobalSave.xml in the output folder"
echo "PASS: $(echo "$pictures" | wc -l) pictures the same in both runs"
