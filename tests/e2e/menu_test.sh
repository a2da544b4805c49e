#!/usr/bin/env bash
# The system menu with the real program, as a person uses it: under Xvfb, Escape and a right
# click open it, the keyboard saves into slot 2 and loads it again after reading on, and the
# picture and the text of the moment of saving come back; after a restart the slot list shows
# the save. Every wait is on a condition with a generous limit.
# Usage: menu_test.sh TIRNEL
set -uo pipefail
. "$(dirname "$0")/lib.sh"
tirnel=$(realpath "$1")

e2e_require import convert
e2e_start_x
game="$E2E_WORK/game"
e2e_one_layer_game "$game"
convert -size 640x480 xc:'#ff0000' "$game/ga/red.png"
convert -size 640x480 xc:'#0000ff' "$game/ga/blue.png"
cat >"$game/ta/Settings.xml" <<'XML'
<Settings><SaveInfomation><seveMax>4</seveMax><seveName>Saved at %chapter%</seveName>
</SaveInfomation></Settings>
XML
cat >"$game/ta/start" <<'STORY'
#title Menu
#chapter First
#bg red.png
@One.
#bg blue.png
#chapter Second
@Two, the moment to save.
#bg red.png
#chapter Third
@Three.
@Four.
STORY

start_game() {
  e2e_start "$game" "$tirnel"
  e2e_wait_window
  e2e_wait 15 "the caption" e2e_caption_is "Menu - Tirnel"
  e2e_expect_pixel "the first picture" 620 460 "255 0 0"
  e2e_wait 15 "the first picture to settle" e2e_settled
}

start_game
e2e_key_and_settle space
e2e_expect_pixel "the second picture" 620 460 "0 0 255"
saved_screen=$(e2e_shot_hash)

e2e_key_and_settle Escape
e2e_expect_pixel "the menu dims the picture" 620 460 "0 0 155"
e2e_key_and_settle Down
e2e_key_and_settle Return  # SAVE: the slot list
for _ in 1 2 3; do e2e_key_and_settle Down; done
e2e_key_and_settle Return  # slot 2
e2e_wait 15 "LocalSave02.xml" test -s "$game/LocalSave02.xml"
grep -q '<saveName>Saved at Second</saveName>' "$game/LocalSave02.xml" ||
  e2e_fail "LocalSave02.xml: $(cat "$game/LocalSave02.xml")"
echo "ok: saved in slot 2"
e2e_key_and_settle Escape  # back to the top menu
e2e_key_and_settle Escape  # closed
e2e_expect_pixel "the menu closes" 620 460 "0 0 255"
[ "$(e2e_shot_hash)" = "$saved_screen" ] || e2e_fail "closing the menu did not show the story as it was"

e2e_key_and_settle space
e2e_expect_pixel "reading on after saving" 620 460 "255 0 0"

xdotool mousemove --window "$E2E_WINDOW" --sync 300 300 click 3
e2e_wait 15 "the menu to open on a right click" e2e_looks_like 620 460 "155 0 0"
e2e_wait 15 "the menu's fade to end" e2e_settled
echo "ok: a right click opens the menu"
e2e_key_and_settle Down
e2e_key_and_settle Down
e2e_key_and_settle Return  # LOAD: the slot list
load_list=$(e2e_shot_hash)
for _ in 1 2 3; do e2e_key_and_settle Down; done
e2e_key_and_settle Return  # slot 2, loaded behind the open menu
e2e_expect_pixel "the saved picture behind the menu" 620 460 "0 0 155"
e2e_key_and_settle Escape
e2e_key_and_settle Escape
e2e_expect_pixel "the saved picture after closing the menu" 620 460 "0 0 255"
[ "$(e2e_shot_hash)" = "$saved_screen" ] || e2e_fail "the loaded picture or text differs from the saved one"
echo "ok: loading slot 2 brings back the picture and the text"

e2e_until_exit e2e_key alt+F4
[ "$E2E_STATUS" = 0 ] || e2e_fail "exit status $E2E_STATUS: $(cat "$E2E_WORK/stderr")"

# A new run: its load list shows the save's name, exactly as the first run showed it.
start_game
e2e_key_and_settle Escape
e2e_key_and_settle Down
e2e_key_and_settle Down
e2e_key_and_settle Return
[ "$(e2e_shot_hash)" = "$load_list" ] || e2e_fail "after a restart the slot list differs"
echo "ok: after a restart the slot list shows the save"
e2e_until_exit e2e_key alt+F4
echo "PASS: the menu saves, loads and keeps its slots across runs"
