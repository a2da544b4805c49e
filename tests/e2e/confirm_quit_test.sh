#!/usr/bin/env bash
# Alt+F4 with the confirm comfort, in the real program under Xvfb: it asks first over the dimmed
# picture; no (Escape) leaves the window and the picture as they were, and yes (Left, Return)
# ends the program with status 0 and the global save written.
# Usage: confirm_quit_test.sh TIRNEL
set -uo pipefail
. "$(dirname "$0")/lib.sh"
tirnel=$(realpath "$1")

e2e_require import convert
e2e_start_x
game="$E2E_WORK/game"
e2e_one_layer_game "$game"
convert -size 640x480 xc:'#ff0000' "$game/ga/red.png"
cat >"$game/ta/Settings.xml" <<'XML'
<Settings><Comforts><confirm/></Comforts></Settings>
XML
cat >"$game/ta/Variables.xml" <<'XML'
<VariableList><variable type="global">plays</variable></VariableList>
XML
cat >"$game/ta/start" <<'STORY'
#title Confirm
#bg red.png
#variable plays=3
@Quit now?
STORY

e2e_start "$game" "$tirnel"
e2e_wait_window
e2e_wait 15 "the caption" e2e_caption_is "Confirm - Tirnel"
e2e_expect_pixel "the picture" 620 460 "255 0 0"
e2e_wait 15 "the picture to settle" e2e_settled
reading_screen=$(e2e_shot_hash)

# A key pressed at the moment the window appears may be lost, so Alt+F4 is pressed again until
# the question shows.
asked() { e2e_looks_like 620 460 "155 0 0"; }
ask_to_quit() {
  local attempt
  for attempt in $(seq 20); do
    e2e_key alt+F4
    for _ in $(seq 30); do
      asked && return 0
      kill -0 "$E2E_PID" 2>/dev/null || e2e_fail "the program ended on Alt+F4 without asking"
      sleep 0.1
    done
  done
  e2e_fail "no question after Alt+F4"
}

ask_to_quit
e2e_wait 15 "the question to settle" e2e_settled
echo "ok: Alt+F4 asks over the dimmed picture"
e2e_key_and_settle Escape
kill -0 "$E2E_PID" 2>/dev/null || e2e_fail "the program ended on no"
[ "$(e2e_shot_hash)" = "$reading_screen" ] || e2e_fail "the picture after no is not the one before"
[ ! -e "$game/GlobalSave.xml" ] || e2e_fail "no wrote the global save"
echo "ok: no leaves the window as it was"

ask_to_quit
e2e_wait 15 "the question to settle" e2e_settled
e2e_key_and_settle Left
e2e_key Return
e2e_wait_exit
[ "$E2E_STATUS" = 0 ] || e2e_fail "exit status $E2E_STATUS after yes"
grep -q 'plays' "$game/GlobalSave.xml" || e2e_fail "GlobalSave.xml: $(cat "$game/GlobalSave.xml" 2>&1)"
echo "PASS: Alt+F4 asks first; no keeps the play, yes ends it with status 0 and the global save"
