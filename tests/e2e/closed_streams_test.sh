#!/usr/bin/env bash
# Started with standard output closed (>&-), or all three standard streams closed, the program
# plays and quits normally: what it prints (here the report of music that does not load) goes
# nowhere instead of into the X connection, and Alt+F4 ends it with status 0 and the globals
# saved.
# Usage: closed_streams_test.sh TIRNEL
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
printf 'no music in here\n' >"$game/ma/broken.ogg"
cat >"$game/ta/Variables.xml" <<'XML'
<?xml version="1.0"?>
<VariableList><variable type="global">plays</variable></VariableList>
XML
cat >"$game/ta/start" <<'STORY'
#music broken.ogg
#title Waiting
@The first stop.
#music broken.ogg
#variable plays=plays+1
#title Counted
@The second stop.
STORY

for closed in stdout all; do
  rm -f "$game/GlobalSave.xml"
  if [ "$closed" = stdout ]; then
    (cd "$game" && SDL_VIDEODRIVER=x11 SDL_AUDIODRIVER=dummy exec "$tirnel" >&-) &
  else
    (cd "$game" && SDL_VIDEODRIVER=x11 SDL_AUDIODRIVER=dummy exec "$tirnel" <&- >&- 2>&-) &
  fi
  E2E_PID=$!
  e2e_wait_window
  e2e_wait 15 "the first stop" e2e_caption_is "Waiting - Tirnel"
  for _ in $(seq 20); do
    e2e_key space
    soon e2e_caption_is "Counted - Tirnel" && break
  done
  e2e_wait 15 "the count" e2e_caption_is "Counted - Tirnel"
  e2e_until_exit e2e_key alt+F4
  [ "$E2E_STATUS" = 0 ] || e2e_fail "$closed closed: exit status $E2E_STATUS after Alt+F4"
  grep -q '<variable name="plays">1</variable>' "$game/GlobalSave.xml" 2>/dev/null ||
    e2e_fail "$closed closed: the globals are lost"
  echo "ok: $closed closed, the play quits normally"
done
echo "PASS: closed standard streams neither break nor hang the program"
