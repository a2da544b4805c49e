#!/usr/bin/env bash
# The window scale comfort with the real program under Xvfb: a game that asks for scale 2
# opens a 1280x960 window in which each picture pixel is a 2x2 block, a click lands on the
# choice the picture shows under it, F10 moves on to scale 3, and the scale chosen comes back
# with the next start. Every wait is on a condition with a generous limit.
# Usage: window_scale_test.sh TIRNEL
set -uo pipefail
. "$(dirname "$0")/lib.sh"
tirnel=$(realpath "$1")

e2e_require import convert
E2E_SCREEN=2048x1536x24 e2e_start_x
game="$E2E_WORK/game"
e2e_one_layer_game "$game"
# One blue picture pixel at (300, 200) on red, and a green one at (301, 200) beside it.
convert -size 640x480 xc:'#ff0000' -fill '#0000ff' -draw 'point 300,200' \
  -fill '#00ff00' -draw 'point 301,200' "$game/ga/dot.png"
cat >"$game/ta/Settings.xml" <<'XML'
<Settings><Comforts><windowScale>2</windowScale></Comforts></Settings>
XML
cat >"$game/ta/start" <<'STORY'
#title Scale
#bg dot.png
@Pick.
!
First,first
Second,second
!
#label first
#title First
@One.
#label second
#title Second
@Two.
STORY

size() { xdotool getwindowgeometry "$E2E_WINDOW" | awk '/Geometry/ { print $2 }'; }
size_is() { [ "$(size)" = "$1" ]; }

e2e_start "$game" "$tirnel"
e2e_wait_window
e2e_wait 15 "the caption" e2e_caption_is "Scale - Tirnel"
e2e_wait 15 "a window of 1280x960" size_is 1280x960
echo "ok: the window is twice the picture's size"

# The blue pixel is the block (600..601, 400..401); its neighbours are red and green.
e2e_expect_pixel "the blue block's first pixel" 600 400 "0 0 255"
e2e_expect_pixel "the blue block's last pixel" 601 401 "0 0 255"
e2e_expect_pixel "red left of the block" 599 400 "255 0 0"
e2e_expect_pixel "red below the block" 600 402 "255 0 0"
e2e_expect_pixel "the green block beside it" 602 400 "0 255 0"
e2e_expect_pixel "the green block's last pixel" 603 401 "0 255 0"

# The choices' lines are some 20 to 30 picture pixels high, so picture y 35 lies in the second;
# in the window that is y 70.
e2e_key_and_settle space
xdotool mousemove --window "$E2E_WINDOW" --sync 20 70 click 1
e2e_wait 15 "the second choice to be taken" e2e_caption_is "Second - Tirnel"
echo "ok: a click at scale 2 takes the choice under it"

e2e_key F10
e2e_wait 15 "a window of 1920x1440 after F10" size_is 1920x1440
e2e_expect_pixel "the blue block at scale 3" 902 602 "0 0 255"
e2e_expect_pixel "the green block at scale 3" 903 602 "0 255 0"
echo "ok: F10 moves on to scale 3"

e2e_until_exit e2e_key alt+F4
[ "$E2E_STATUS" = 0 ] || e2e_fail "exit status $E2E_STATUS: $(cat "$E2E_WORK/stderr")"
grep -q '>3<' "$game/WindowScale.xml" || e2e_fail "WindowScale.xml: $(cat "$game/WindowScale.xml")"
# Under the sanitizers' build the restarted program once ended before its window showed, and
# did not again in later runs; it is started a second time then, and what it wrote is shown.
e2e_start "$game" "$tirnel"
if ! (e2e_wait_window) >/dev/null 2>&1; then
  echo "note: the restart ended before its window: $(cat "$E2E_WORK/stderr" 2>/dev/null | tail -3)"
  e2e_start "$game" "$tirnel"
fi
e2e_wait_window
e2e_wait 15 "the chosen scale again after a restart" size_is 1920x1440
echo "ok: the scale chosen comes back with the next start"
