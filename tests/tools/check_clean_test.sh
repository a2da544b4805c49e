#!/usr/bin/env bash
# A game the checker must find clean: exit status 0 and nothing at all on either stream,
# in the text report; the JSON report says the same with an empty list.
set -euo pipefail
checker=$1
game=$2
out=$(mktemp)
err=$(mktemp)
trap 'rm -f "$out" "$err"' EXIT

status=0
"$checker" "$game" >"$out" 2>"$err" || status=$?
if [[ $status -ne 0 || -s $out || -s $err ]]; then
  echo "tirnel-check $game: exit $status"
  cat "$out" "$err"
  exit 1
fi
json=$("$checker" --json "$game")
expected='{"status": 0, "errors": 0, "warnings": 0, "findings": []}'
if [[ $json != "$expected" ]]; then
  echo "tirnel-check --json $game gave: $json"
  exit 1
fi
echo "tirnel-check: $game is clean"
