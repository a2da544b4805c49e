#!/usr/bin/env bash
# A packed game plays like its folders: the demo packed with tirnel-pack and the demo's
# folders, replayed with the same script, pass its expectations and write the same pictures
# and the same global save byte for byte.
# Usage: packed_replay_test.sh TIRNEL_PACK TIRNEL_REPLAY DEMO_GAME SCRIPT
set -uo pipefail
pack=$1
replay=$2
game=$3
script=$4

work=$(mktemp -d /tmp/tirnel-packed-replay-XXXXXX)
trap 'rm -rf "$work"' EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }

"$pack" "$game" "$work/packed" >/dev/null || fail "packing the demo ended with status $?"
[ -f "$work/packed/ta" ] || fail "no packed ta"
"$replay" "$work/packed" "$script" "$work/from-tar" || fail "the packed game's replay failed"
"$replay" "$game" "$script" "$work/from-folders" || fail "the folders' replay failed"

outputs=$(cd "$work/from-folders" && ls)
[ -n "$outputs" ] || fail "the replay wrote nothing"
[ "$outputs" = "$(cd "$work/from-tar" && ls)" ] || fail "the two replays wrote different files"
for file in $outputs; do
  cmp -s "$work/from-folders/$file" "$work/from-tar/$file" ||
    fail "$file differs between the packed game and its folders"
done
echo "PASS: $(echo "$outputs" | wc -l) files the same from the packed game and its folders"
