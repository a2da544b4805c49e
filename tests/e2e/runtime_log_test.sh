#!/usr/bin/env bash
# What a game skips while it plays is named only when asked for: a story with a command the
# engine does not know and a picture the archive lacks plays as it always does, prints nothing
# by default, and with TIRNEL_LOG=1 prints exactly two lines on stderr, each with the file,
# line and column of its statement. The caption set after both statements shows that the
# story got past them.
# Usage: runtime_log_test.sh TIRNEL
set -uo pipefail
. "$(dirname "$0")/lib.sh"
tirnel=$(realpath "$1")

e2e_require convert
e2e_start_x
game="$E2E_WORK/game"
e2e_one_layer_game "$game"
convert -size 640x480 xc:'#00ff00' "$game/ga/title.png"
cat >"$game/ta/start" <<'STORY'
#bgg title.png
#bg titel.png
#title Ready
@The picture's name has a typo.
STORY

# play [LOG]: plays the story with TIRNEL_LOG set to LOG (unset without one) until its caption
# shows, then closes the window as a person would; the output is left in E2E_WORK/stdout and
# E2E_WORK/stderr.
play() {
  if [ $# -gt 0 ]; then export TIRNEL_LOG=$1; else unset TIRNEL_LOG; fi
  e2e_start "$game" "$tirnel"
  unset TIRNEL_LOG
  e2e_wait_window
  e2e_wait 15 "the caption 'Ready - Tirnel'" e2e_caption_is "Ready - Tirnel"
  e2e_until_exit e2e_key alt+F4
  [ "$E2E_STATUS" = 0 ] || e2e_fail "exit status $E2E_STATUS: $(cat "$E2E_WORK/stderr")"
  [ ! -s "$E2E_WORK/stdout" ] || e2e_fail "printed to stdout: $(cat "$E2E_WORK/stdout")"
}

play
[ ! -s "$E2E_WORK/stderr" ] || e2e_fail "printed without TIRNEL_LOG: $(cat "$E2E_WORK/stderr")"
echo "ok: silent without TIRNEL_LOG"

play 1
printf '%s\n' 'tirnel: ta/start:1:1: error C201: unknown command "bgg"' \
  'tirnel: ta/start:2:1: error R501: image "titel.png" is missing from ga' >"$E2E_WORK/expected"
cmp -s "$E2E_WORK/expected" "$E2E_WORK/stderr" ||
  e2e_fail "with TIRNEL_LOG=1 stderr is not exactly the two lines: $(cat "$E2E_WORK/stderr")"
echo "ok: TIRNEL_LOG=1 names both faults, each once"
echo "PASS: the faults a game passes over are named only when asked for"
