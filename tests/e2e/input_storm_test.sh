#!/usr/bin/env bash
# Storms of input at the real program under Xvfb, as an impatient person makes them: 1,000
# keys sent with no delay between them, 50 quick full-screen toggles (Alt+Return), and clicks
# while the fades of a crossfade and of the system menu run. After each storm the program
# still runs and shows the picture it should (a pixel is compared once the picture settles),
# and Alt+F4 ends it with status 0.
# Usage: input_storm_test.sh TIRNEL
set -uo pipefail
. "$(dirname "$0")/lib.sh"
tirnel=$(realpath "$1")

e2e_require import convert
e2e_start_x
game="$E2E_WORK/game"
e2e_one_layer_game "$game"
convert -size 640x480 xc:'#ff0000' "$game/ga/red.png"
convert -size 640x480 xc:'#0000ff' "$game/ga/blue.png"
# A story that loops for good, so that no number of keys reads it to its end: every round
# shows red, asks a choice, fades to blue, and jumps back.
cat >"$game/ta/start" <<'STORY'
#title Storm
#textbox 0,0,200,100
#label top
#bg red.png
@Red.
!
Blue,blue
Red,top
!
#label blue
#bg blue.png
#mix
@Blue.
#jamp top
STORY

alive() { kill -0 "$E2E_PID" 2>/dev/null || e2e_fail "the program ended during $1: $(cat "$E2E_WORK/stderr")"; }

# back_to_story WHAT: once the picture settles, it must be one this story shows: red or blue,
# or either dimmed by the menu (100 of 255 shade taken off), which Escape then closes, from a
# slot list in two steps. The pixel is in a corner far from the text.
# A black window is one the program has not finished bringing up again: a slow build (the
# sanitizers') is still working through the queued mode changes when the picture first holds
# still, so black is looked at again for a while before it counts as a fault.
back_to_story() {
  local seen attempt escapes=0 blacks=0
  for attempt in $(seq 40); do
    e2e_wait 30 "$1: the picture to settle" e2e_settled
    seen=$(e2e_pixel 620 460) || e2e_fail "$1: no picture could be read"
    case "$seen" in
      "255 0 0" | "0 0 255")
        echo "ok: $1: the story shows ($seen)"
        return 0
        ;;
      "155 0 0" | "0 0 155")
        escapes=$((escapes + 1))
        [ $escapes -le 6 ] || e2e_fail "$1: the menu did not close after six presses of Escape"
        e2e_key Escape
        ;;
      "0 0 0")
        blacks=$((blacks + 1))
        [ $blacks -le 20 ] || e2e_fail "$1: the window stays black"
        sleep 0.5
        ;;
      *) e2e_fail "$1: pixel (620,460) is '$seen', none of the story's pictures" ;;
    esac
  done
  e2e_fail "$1: the story's picture did not come back"
}

e2e_start "$game" "$tirnel"
e2e_wait_window
e2e_wait 15 "the caption" e2e_caption_is "Storm - Tirnel"
e2e_expect_pixel "the first picture" 620 460 "255 0 0"
e2e_wait 15 "the first picture to settle" e2e_settled

# 1,000 keys at no delay: reading, choosing, the menu and back, in a mix.
keys=()
for i in $(seq 100); do keys+=(space Down Return space Escape Escape Up Return space Right); done
xdotool windowfocus --sync "$E2E_WINDOW" key --clearmodifiers --delay 0 "${keys[@]}" ||
  e2e_fail "could not send the keys"
alive "1,000 keys"
back_to_story "after 1,000 keys"

# 50 quick full-screen toggles, 20 ms apart, ending back in a window (an even number).
for i in $(seq 50); do
  xdotool key --clearmodifiers alt+Return || e2e_fail "could not press Alt+Return"
  sleep 0.02
done
alive "50 full-screen toggles"
e2e_wait 15 "the window to be 640x480 again" bash -c \
  "xdotool getwindowgeometry '$E2E_WINDOW' | grep -q 'Geometry: 640x480'"
back_to_story "after 50 full-screen toggles"

# Clicks while fades run: a click reads on into the crossfade, and more clicks fall into it;
# then a right click opens the menu and clicks fall into its fade.
xdotool windowfocus --sync "$E2E_WINDOW" || e2e_fail "could not focus the window"
for round in 1 2 3; do
  xdotool mousemove --window "$E2E_WINDOW" 600 440 click --repeat 20 --delay 10 1 ||
    e2e_fail "could not click"
  xdotool click --repeat 5 --delay 10 3 click --repeat 20 --delay 10 1 ||
    e2e_fail "could not click"
  alive "clicks during fades, round $round"
done
back_to_story "after clicks during fades"

e2e_until_exit e2e_key alt+F4
[ "$E2E_STATUS" = 0 ] || e2e_fail "exit status $E2E_STATUS: $(cat "$E2E_WORK/stderr")"
echo "PASS: 1,000 keys, 50 full-screen toggles and clicks during fades; exit status 0"
