#!/usr/bin/env bash
# The exit statuses of tirnel-replay and the first line it prints to stderr, for a table of
# small scripts played on the demo: 0 when every expectation holds, 1 at the first that does
# not (and nothing after it runs), 2 for a line that is no step (found before the game
# starts) or a game that cannot be played. Every script ends with a picture, which must be
# taken exactly when the run passes.
# Usage: replay_status_test.sh TIRNEL_REPLAY GAMEDIR
set -uo pipefail
replay=$1
game=$2

work=$(mktemp -d /tmp/tirnel-status-XXXXXX)
trap 'rm -rf "$work"' EXIT
mkdir "$work/empty"
failures=0

# status | game | script lines (\n between) | the start of the message on stderr
cases=(
  "0|$game|wait 1000\nexpect-var counter 1\nexpect-caption \"The Lighthouse at Cape Tirnel - Tirnel\"\nexpect-text \"Play number 1\"|"
  "1|$game|wait 1000\n# a comment, then a blank line\n\nexpect-var counter 5\nexpect-var counter 1|S:4: expected counter = 5, got 1"
  "1|$game|expect-var nothing 0|S:1: expected nothing = 0, got no declared variable"
  "1|$game|wait 1000\nexpect-text \"Goodbye\"|S:2: expected the message to contain \"Goodbye\", got \"Welcome"
  "1|$game|expect-caption Title|S:1: expected the caption \"Title\", got \"The Lighthouse"
  "2|$game|expect-var counter 5\nkey space\n\njump start|S:4: unknown step \"jump start\""
  "2|$game|wait 10\nclick 640 10|S:2: unknown step \"click 640 10\""
  "2|$game|key hyper+space|S:1: unknown step \"key hyper+space\""
  "2|$game|expect-var counter one|S:1: unknown step"
  "2|$game|expect-text \"open|S:1: unknown step"
  "2|$game|shot ../outside.png|S:1: unknown step"
  "2|$work/empty|wait 10|tirnel-replay: $work/empty holds none of"
)

for entry in "${cases[@]}"; do
  IFS='|' read -r want gamedir lines message <<<"$entry"
  printf '%b\nshot after.png\n' "$lines" >"$work/S"
  rm -rf "$work/out"
  status=0
  (cd "$work" && "$replay" "$gamedir" S out 2>"$work/err") || status=$?
  first=$(head -n 1 "$work/err")
  problem=""
  [ "$status" = "$want" ] || problem="status $status, not $want"
  [ -z "$message" ] && [ -s "$work/err" ] && problem="printed: $first"
  [ -n "$message" ] && [ "${first#"$message"}" = "$first" ] && problem="printed: $first"
  [ -e "$work/out/after.png" ] && [ "$want" != 0 ] && problem="ran on after the failure"
  [ ! -e "$work/out/after.png" ] && [ "$want" = 0 ] && problem="took no picture"
  if [ -n "$problem" ]; then
    echo "FAIL: $(printf '%b' "$lines" | tr '\n' ';'): $problem" >&2
    failures=$((failures + 1))
  else
    echo "ok: status $want${message:+: $first}"
  fi
done

status=0
(cd "$work" && SDL_AUDIODRIVER=nonexistent "$replay" "$game" S out 2>"$work/err") || status=$?
if [ "$status" != 2 ] || ! grep -q "the game cannot start" "$work/err"; then
  echo "FAIL: without a sound device: status $status, $(cat "$work/err")" >&2
  failures=$((failures + 1))
fi
[ "$failures" = 0 ] || exit 1
echo "PASS: every exit status and message as expected"
