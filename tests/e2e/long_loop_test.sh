#!/usr/bin/env bash
# A story that runs a long loop between two messages, with the real program under Xvfb: the
# loop goes on by itself, piece by piece, and the window answers all along. While it runs the
# reader still sees the message before it; Alt+F4 in the middle of it takes the window away at
# once (the time is printed, and must stay under a generous limit); left alone, the message
# after the loop appears without a key.
# Usage: long_loop_test.sh TIRNEL
set -uo pipefail
. "$(dirname "$0")/lib.sh"
tirnel=$(realpath "$1")

e2e_require convert
e2e_start_x
game="$E2E_WORK/game"
e2e_one_layer_game "$game"
convert -size 640x480 xc:'#ff0000' "$game/ga/red.png"
convert -size 640x480 xc:'#0000ff' "$game/ga/blue.png"
cat >"$game/ta/Variables.xml" <<'XML'
<VariableList><variable type="local">n</variable></VariableList>
XML
write_story() {
  cat >"$game/ta/start" <<STORY
#title Before
#bg blue.png
@Before.
#label loop
#variable n=n+1
#bg red.png
#ifjamp n<$1,loop
#title After
@After.
STORY
}

now_ms() { echo $(($(date +%s%N) / 1000000)); }
window_gone() { ! xdotool getwindowname "$E2E_WINDOW" >/dev/null 2>&1; }

start_and_enter_loop() {
  e2e_start "$game" "$tirnel"
  e2e_wait_window
  e2e_wait 15 "the first message" e2e_caption_is "Before - Tirnel"
  e2e_wait 15 "the first picture to settle" e2e_settled
  e2e_key space
}

# close_time: presses Alt+F4 and prints how many ms later the window went.
close_time() {
  local started
  started=$(now_ms)
  xdotool key --clearmodifiers alt+F4 || e2e_fail "could not press Alt+F4"
  e2e_wait 10 "the window to go" window_gone
  echo $(($(now_ms) - started))
  e2e_wait_exit
  [ "$E2E_STATUS" = 0 ] || e2e_fail "exit status $E2E_STATUS: $(cat "$E2E_WORK/stderr")"
}

# The reference: Alt+F4 at a message, with the story at rest.
write_story 5000000
e2e_start "$game" "$tirnel"
e2e_wait_window
e2e_wait 15 "the first message" e2e_caption_is "Before - Tirnel"
e2e_wait 15 "the first picture to settle" e2e_settled
resting=$(close_time)

# Long enough to be in the middle of it for seconds.
start_and_enter_loop
sleep 1
e2e_caption_is "Before - Tirnel" || e2e_fail "the loop showed something before its stop"
e2e_expect_pixel "the picture before the loop" 620 460 "0 0 255"
took=$(close_time)
echo "the window went $took ms after Alt+F4 in the middle of the loop, $resting ms at rest"
[ "$took" -lt 1000 ] || e2e_fail "the window went only $took ms after Alt+F4"

write_story 200000
start_and_enter_loop
e2e_wait 30 "the message after the loop, with no key" e2e_caption_is "After - Tirnel"
e2e_expect_pixel "the picture the loop ends at" 620 460 "255 0 0"
e2e_until_exit e2e_key alt+F4
echo "PASS: a long loop goes on by itself and the window answers all along"
