#!/usr/bin/env bash
# Plays a copy of the demo game with the real program as a person would: under Xvfb, with
# keys and a mouse click sent by xdotool, checking screenshots at chosen pixels, then Alt+F4,
# the exit status and the global save. Every wait is on a condition with a generous limit.
# Usage: demo_test.sh TIRNEL DEMO-GAME-DIR
set -uo pipefail
. "$(dirname "$0")/lib.sh"
tirnel=$(realpath "$1")
game=$(realpath "$2")

e2e_require import convert
e2e_start_x
mkdir "$E2E_WORK/game"
# Only the four archives: saves left beside them by a play by hand are not the test's.
for archive in ga ma sa ta; do cp -r "$game/$archive" "$E2E_WORK/game/"; done
e2e_start "$E2E_WORK/game" "$tirnel"
e2e_wait_window

caption() { xdotool getwindowname "$E2E_WINDOW"; }
e2e_wait 10 "the caption of the title screen" e2e_caption_is "The Lighthouse at Cape Tirnel - Tirnel"

# The colour of a pixel of a picture of the game, darkened by a factor (as the translucent
# shade does), as "r g b".
picture_pixel() {
  e2e_rgb_of "$E2E_WORK/game/ga/$1" "$2" "$3" | awk -v f="${4:-1}" '{ printf "%d %d %d", $1 * f, $2 * f, $3 * f }'
}

# The title picture fades in, and the translucent message window darkens its lower part.
e2e_expect_pixel "title picture" 320 100 "$(picture_pixel title.png 320 100)"
e2e_expect_pixel "translucent message window" 615 465 "$(picture_pixel title.png 615 465 0.6078)"

# Space reads on to the language question, a second Space shows the choices in the message
# window; a click on the first line takes English, which opens chapter 1 at dawn. The demo's
# text appears a few characters at a time, and Space on a message still appearing only shows
# the rest of it, so each key waits for the picture to settle first (the click marker after a
# whole message blinks more slowly than a settled picture is told).
e2e_wait 15 "the title's text to appear whole" e2e_settled
e2e_key_and_settle space
e2e_key_and_settle space
xdotool mousemove --window "$E2E_WINDOW" --sync 60 342 click 1
e2e_expect_pixel "chapter 1 background after choosing with the mouse" 320 250 \
  "$(picture_pixel dawn.png 320 250)"
e2e_caption_is "Chapter 1: Dawn - Tirnel" || e2e_fail "caption after the choice is '$(caption)'"
echo "ok: caption of chapter 1"

e2e_until_exit e2e_key alt+F4
[ "$E2E_STATUS" = 0 ] || e2e_fail "exit status $E2E_STATUS after Alt+F4: $(cat "$E2E_WORK/stderr")"
echo "ok: exit status 0 after Alt+F4"
grep -q '<variable name="counter">1</variable>' "$E2E_WORK/game/GlobalSave.xml" ||
  e2e_fail "GlobalSave.xml: $(cat "$E2E_WORK/game/GlobalSave.xml" 2>/dev/null)"
echo "ok: the global save holds the play counter"
