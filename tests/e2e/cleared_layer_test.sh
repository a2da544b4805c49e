#!/usr/bin/env bash
# A background that clears the layers above it, with the real program under Xvfb: it takes the
# character off the screen, a save made then names no character, and loading that save, from
# a slot of the menu and from the quick slot, shows none, after a stop that showed her again.
# Usage: cleared_layer_test.sh TIRNEL
set -uo pipefail
. "$(dirname "$0")/lib.sh"
tirnel=$(realpath "$1")

e2e_require import convert
e2e_start_x
game="$E2E_WORK/game"
e2e_one_layer_game "$game"
cat >"$game/ta/Layers.xml" <<'XML'
<?xml version="1.0"?>
<LayerList>
  <Layer><name>bg</name><isClearUpperLayer>true</isClearUpperLayer><priority>0</priority>
    <x>0</x><y>0</y><width>640</width><height>480</height></Layer>
  <Layer><name>chara</name><priority>10</priority>
    <x>560</x><y>400</y><width>80</width><height>80</height></Layer>
</LayerList>
XML
cat >"$game/ta/Settings.xml" <<'XML'
<Settings><Comforts><quickSave/></Comforts></Settings>
XML
convert -size 640x480 xc:'#ff0000' "$game/ga/red.png"
convert -size 640x480 xc:'#0000ff' "$game/ga/blue.png"
convert -size 80x80 xc:'#00ff00' "$game/ga/her.png"
cat >"$game/ta/start" <<'STORY'
#title Cleared
#bg red.png
#chara her.png
@With her.
#bg blue.png
@Alone.
#bg red.png
#chara her.png
@With her again.
STORY

e2e_start "$game" "$tirnel"
e2e_wait_window
e2e_wait 15 "the caption" e2e_caption_is "Cleared - Tirnel"
e2e_expect_pixel "the character" 620 460 "0 255 0"
e2e_wait 15 "the first picture to settle" e2e_settled
e2e_key_and_settle space
e2e_expect_pixel "the background cleared the character" 620 460 "0 0 255"

# Slot 0 of the menu: Escape, SAVE, the first slot.
e2e_key_and_settle Escape
e2e_key_and_settle Down
e2e_key_and_settle Return
e2e_key_and_settle Down
e2e_key_and_settle Return
e2e_wait 15 "LocalSave00.xml" test -s "$game/LocalSave00.xml"
grep -q '<layer name="chara"></layer>' "$game/LocalSave00.xml" && ! grep -q her.png "$game/LocalSave00.xml" ||
  e2e_fail "the save names the cleared character: $(cat "$game/LocalSave00.xml")"
echo "ok: the save names no character"
e2e_key_and_settle Escape
e2e_key_and_settle Escape
e2e_expect_pixel "the menu closes" 620 460 "0 0 255"
e2e_key_and_settle F5
e2e_wait 15 "QuickSave.xml" test -s "$game/QuickSave.xml"
grep -q '<layer name="chara"></layer>' "$game/QuickSave.xml" ||
  e2e_fail "the quick save names the cleared character: $(cat "$game/QuickSave.xml")"

e2e_key_and_settle space
e2e_expect_pixel "the character again" 620 460 "0 255 0"
e2e_key_and_settle Escape
e2e_key_and_settle Down
e2e_key_and_settle Down
e2e_key_and_settle Return
e2e_key_and_settle Down
e2e_key_and_settle Return
e2e_expect_pixel "the loaded picture behind the menu" 620 460 "0 0 155"
e2e_key_and_settle Escape
e2e_key_and_settle Escape
e2e_expect_pixel "no character after loading the slot" 620 460 "0 0 255"
echo "ok: loading the slot shows no character"

e2e_key_and_settle space
e2e_expect_pixel "the character once more" 620 460 "0 255 0"
e2e_key_and_settle F9
e2e_expect_pixel "no character after loading the quick slot" 620 460 "0 0 255"
echo "ok: loading the quick slot shows no character"

e2e_until_exit e2e_key alt+F4
[ "$E2E_STATUS" = 0 ] || e2e_fail "exit status $E2E_STATUS: $(cat "$E2E_WORK/stderr")"
echo "PASS: a cleared character stays cleared through a save and a load"
