#!/usr/bin/env bash
# The X server going away under a play ends the program with exit status 1, as before, but
# not before what the play keeps is written: GlobalSave.xml with the globals this play changed,
# and the read marks of the skip comfort (ReadSet.xml). The program says why it ended on stderr.
# Usage: lost_display_test.sh TIRNEL
set -uo pipefail
. "$(dirname "$0")/lib.sh"
tirnel=$(realpath "$1")

# soon COMMAND...: true when COMMAND succeeds within 3 s (the caller presses again if not).
soon() {
  local tries=0
  until "$@" >/dev/null 2>&1; do
    tries=$((tries + 1))
    [ $tries -lt 60 ] || return 1
    sleep 0.05
  done
}

e2e_start_x
game=$E2E_WORK/game
e2e_one_layer_game "$game"
cat >"$game/ta/Variables.xml" <<'XML'
<?xml version="1.0"?>
<VariableList><variable type="global">plays</variable></VariableList>
XML
cat >"$game/ta/Settings.xml" <<'XML'
<Settings><Comforts><skip/></Comforts></Settings>
XML
# Statements before the first stop never count for the globals, so the play counts after it.
cat >"$game/ta/start" <<'STORY'
#title Waiting
@The first stop.
#variable plays=plays+1
#title Counted
@The second stop.
STORY

e2e_start "$game" "$tirnel"
e2e_wait_window
e2e_wait 15 "the first stop" e2e_caption_is "Waiting - Tirnel"
for _ in $(seq 20); do
  e2e_key space
  soon e2e_caption_is "Counted - Tirnel" && break
done
e2e_wait 15 "the count" e2e_caption_is "Counted - Tirnel"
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
