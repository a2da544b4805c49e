#!/usr/bin/env bash
# One play at a time in a folder: while a play runs, a second one started in the same folder
# ends at once with status 1, says why on stderr and writes nothing; the
# first then quits normally with its globals saved, and its lock file is gone.
# Usage: two_plays_test.sh TIRNEL
set -uo pipefail
. "$(dirname "$0")/lib.sh"
tirnel=$(realpath "$1")

e2e_start_x
game=$E2E_WORK/game
e2e_counting_game "$game" "<skip/>"
printf '%s\n' '<?xml version="1.0"?>' \
  '<GlobalSave><VariableList><variable name="plays">5</variable></VariableList></GlobalSave>' \
  >"$game/GlobalSave.xml"
saved_before=$(md5sum <"$game/GlobalSave.xml")

e2e_start "$game" "$tirnel"
first=$E2E_PID
e2e_wait_window
e2e_read_to_the_count
window=$E2E_WINDOW
[ -e "$game/.tirnel.lock" ] || e2e_fail "no lock file while the play runs"

listing_before=$(ls -A "$game")
(cd "$game" && SDL_VIDEODRIVER=x11 SDL_AUDIODRIVER=dummy exec "$tirnel" \
  >"$E2E_WORK/second.out" 2>"$E2E_WORK/second.err") &
E2E_PID=$!
second=$E2E_PID
e2e_ended_within 10 || e2e_fail "the second play still runs after 10 s"
e2e_wait_exit
[ "$E2E_STATUS" = 1 ] || e2e_fail "the second play ended with status $E2E_STATUS"
grep -q '^tirnel: the game is already running in this folder: ' "$E2E_WORK/second.err" ||
  e2e_fail "the second play does not say why: $(cat "$E2E_WORK/second.err")"
[ "$(md5sum <"$game/GlobalSave.xml")" = "$saved_before" ] ||
  e2e_fail "the second play wrote GlobalSave.xml: $(cat "$game/GlobalSave.xml")"
[ "$(ls -A "$game")" = "$listing_before" ] || e2e_fail "files changed: $(ls -A "$game")"
echo "ok: the second play ends at once with status 1 and touches nothing"

E2E_PID=$first
E2E_WINDOW=$window
kill -0 "$first" 2>/dev/null || e2e_fail "the first play ended"
e2e_until_exit e2e_key alt+F4
[ "$E2E_STATUS" = 0 ] || e2e_fail "the first play ended with status $E2E_STATUS: $(cat "$E2E_WORK/stderr")"
grep -q '<variable name="plays">6</variable>' "$game/GlobalSave.xml" ||
  e2e_fail "the first play's globals are lost: $(cat "$game/GlobalSave.xml")"
[ ! -e "$game/.tirnel.lock" ] || e2e_fail "the lock file is left after the end"
echo "PASS: a second play in the same folder does not start, and the first keeps its globals"
