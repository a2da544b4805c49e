#!/usr/bin/env bash
# The X server going away under a play ends the program with exit status 1, as before, but
# not before what the play keeps is written: GlobalSave.xml with the globals this play changed,
# and the read marks of the skip comfort (ReadSet.xml). The program says why it ended on stderr.
# Usage: lost_display_test.sh TIRNEL
set -uo pipefail
. "$(dirname "$0")/lib.sh"
tirnel=$(realpath "$1")

e2e_start_x
game=$E2E_WORK/game
e2e_counting_game "$game" "<skip/>"

e2e_start "$game" "$tirnel"
e2e_wait_window
e2e_read_to_the_count
[ ! -e "$game/GlobalSave.xml" ] || e2e_fail "GlobalSave.xml was written before the end"

kill -KILL "$E2E_XVFB"
wait "$E2E_XVFB" 2>/dev/null
E2E_XVFB=""
e2e_wait_exit
[ "$E2E_STATUS" = 1 ] || e2e_fail "exit status $E2E_STATUS when the display went away"
grep -q '<variable name="plays">1</variable>' "$game/GlobalSave.xml" 2>/dev/null ||
  e2e_fail "the globals are lost: $(cat "$game/GlobalSave.xml" 2>&1)"
[ -s "$game/ReadSet.xml" ] || e2e_fail "the read marks are lost"
grep -q 'tirnel: the display was lost' "$E2E_WORK/stderr" ||
  e2e_fail "stderr does not say why: $(cat "$E2E_WORK/stderr")"
[ -z "$(find "$game" -name '*.tmp')" ] || e2e_fail "temporary files left: $(ls -A "$game")"
[ ! -e "$game/.tirnel.lock" ] || e2e_fail "the folder's lock file is left"
echo "PASS: a lost display ends the program with status 1 and the play's globals and read marks"
