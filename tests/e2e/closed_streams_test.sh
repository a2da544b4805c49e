#!/usr/bin/env bash
# Started with standard output closed (>&-), or all three standard streams closed, the program
# plays and quits normally: what it prints (here the report of music that does not load) goes
# nowhere instead of into the X connection, and Alt+F4 ends it with status 0 and the globals
# saved.
# Usage: closed_streams_test.sh TIRNEL
set -uo pipefail
. "$(dirname "$0")/lib.sh"
tirnel=$(realpath "$1")

e2e_start_x
game=$E2E_WORK/game
e2e_counting_game "$game"
printf 'no music in here\n' >"$game/ma/broken.ogg"
# The counting story with music that does not load, before each stop.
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
  e2e_read_to_the_count
  e2e_until_exit e2e_key alt+F4
  [ "$E2E_STATUS" = 0 ] || e2e_fail "$closed closed: exit status $E2E_STATUS after Alt+F4"
  grep -q '<variable name="plays">1</variable>' "$game/GlobalSave.xml" 2>/dev/null ||
    e2e_fail "$closed closed: the globals are lost"
  echo "ok: $closed closed, the play quits normally"
done
echo "PASS: closed standard streams neither break nor hang the program"
