#!/usr/bin/env bash
# The packer as a person runs it: the demo packed twice gives the same four archives byte for
# byte, with one line per archive saying it read back; a name too long for a tar header is
# refused by name and nothing is written; wrong arguments give the usage and status 2.
# Usage: pack_program_test.sh TIRNEL_PACK DEMO_GAME
set -uo pipefail
pack=$1
game=$2

work=$(mktemp -d /tmp/tirnel-pack-XXXXXX)
trap 'rm -rf "$work"' EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }

before=$(ls -lR --time-style=full-iso "$game")
for run in first second; do
  "$pack" "$game" "$work/$run" >"$work/$run.out" 2>"$work/$run.err" ||
    fail "packing the demo ($run) ended with status $?: $(cat "$work/$run.err")"
done
[ "$(ls -lR --time-style=full-iso "$game")" = "$before" ] || fail "the game's folder changed"
for archive in ga ma sa ta; do
  [ -f "$work/first/$archive" ] || fail "no archive $archive"
  cmp -s "$work/first/$archive" "$work/second/$archive" || fail "$archive differs between the runs"
  grep -q "^tirnel-pack: $work/first/$archive: .* every entry reads back as its file$" \
    "$work/first.out" || fail "no line for $archive: $(cat "$work/first.out")"
done
[ "$(wc -l <"$work/first.out")" -eq 4 ] || fail "not one line per archive: $(cat "$work/first.out")"
[ ! -s "$work/first.err" ] || fail "messages on stderr: $(cat "$work/first.err")"
# The tar program reads the archives too, with owner 0 and the time 0 on every entry.
listing=$(tar -tvf "$work/first/ta") || fail "tar cannot list ta"
echo "$listing" | grep -qv ' 0/0 .* 1970-01-01 00:00 ' && fail "an entry with an owner or a time: $listing"

long=$(printf 'n%.0s' $(seq 101))
mkdir -p "$work/long/ta"
echo "@Hello." >"$work/long/ta/start"
echo "x" >"$work/long/ta/$long"
"$pack" "$work/long" "$work/long-out" >"$work/long.out" 2>"$work/long.err"
status=$?
[ $status -eq 1 ] || fail "a 101-byte name gave status $status"
grep -q "$work/long/ta/$long: the name is 101 bytes long" "$work/long.err" ||
  fail "the refusal does not name the file: $(cat "$work/long.err")"
[ ! -e "$work/long-out" ] || fail "a refused game wrote $(ls "$work/long-out")"

"$pack" "$game" >/dev/null 2>"$work/usage.err"
status=$?
[ $status -eq 2 ] || fail "one argument gave status $status"
grep -q "^usage: tirnel-pack GAMEDIR OUTDIR$" "$work/usage.err" || fail "no usage line"
echo "PASS: the demo packs to the same bytes twice; a long name is refused by name"
