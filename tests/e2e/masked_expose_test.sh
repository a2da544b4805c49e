#!/usr/bin/env bash
# A masked screen keeps its text when the window is shown again. The story turns the mask on
# (the layers give way to black) and shows a message in white; then the window is unmapped and
# mapped again, as when it is minimised and restored, and the X server asks the program to
# paint it anew. The window must show the message again, not a black picture without it.
# Usage: masked_expose_test.sh TIRNEL
set -uo pipefail
. "$(dirname "$0")/lib.sh"
tirnel=$(realpath "$1")

e2e_require import convert
e2e_start_x
game=$E2E_WORK/game
e2e_one_layer_game "$game"
printf '#mask on\n@The lamp is out and the night is long.\n' >"$game/ta/start"

# The share of the window's pixels that are nearly white (the text), as a number 0-1.
white_share() {
  import -window "$E2E_WINDOW" "$E2E_WORK/shot.png" 2>/dev/null &&
    convert "$E2E_WORK/shot.png" -colorspace gray -threshold 75% -format '%[fx:mean]' info:
}
# True when at least one pixel in 2000 is white: a line of text, not a stray pixel.
text_shown() { awk -v s="$(white_share)" 'BEGIN { exit !(s > 0.0005) }'; }

# Waits until the window's picture has stayed the same for three looks over at least 0.5 s,
# so that whatever the program paints after an expose has been painted.
settled() {
  local last="" same=0 tries
  for tries in $(seq 60); do
    local now
    now=$(e2e_shot_hash)
    if [ "$now" = "$last" ]; then same=$((same + 1)); else same=0; fi
    last=$now
    [ $same -ge 2 ] && return 0
    sleep 0.25
  done
  return 1
}

e2e_start "$game" "$tirnel"
e2e_wait_window
e2e_wait 15 "the message on the masked screen" text_shown
echo "ok: the message is shown on the masked screen"

xdotool windowunmap --sync "$E2E_WINDOW" || e2e_fail "could not unmap the window"
xdotool windowmap --sync "$E2E_WINDOW" || e2e_fail "could not map the window"
settled || e2e_fail "the window's picture did not settle after it was mapped again"
text_shown ||
  e2e_fail "the message is gone after the window was shown again (white share $(white_share))"
echo "ok: the message is still there after the window was shown again"

e2e_until_exit e2e_key alt+F4
[ "$E2E_STATUS" = 0 ] || e2e_fail "exit status $E2E_STATUS after Alt+F4: $(cat "$E2E_WORK/stderr")"
echo "PASS: a masked screen keeps its text through an expose"
