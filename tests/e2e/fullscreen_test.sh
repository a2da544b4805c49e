#!/usr/bin/env bash
# Full screen as a person meets it, first under a bare X server and then under a window
# manager (openbox), each time in two games. In the first the story has ended, so nothing
# but the mode change shows the picture: after each of two presses of Alt+Return the picture
# must be there within 200 ms; in full screen it must cover the whole screen, scaled with
# its aspect kept; back in a window the pointer must be free to leave the window. In the
# second game neither press may move the story on (a mode change is no reading step), and
# Space afterwards must, although the mode change moved the pointer's place in the window. The picture has one colour per
# quadrant, so a crop, a shift or a wrong scale moves a colour to where it does not belong.
# Usage: fullscreen_test.sh TIRNEL SCREEN_PROBE
set -uo pipefail
. "$(dirname "$0")/lib.sh"
tirnel=$(realpath "$1")
probe=${2:-}

[ -n "$probe" ] && [ -x "$probe" ] ||
  e2e_skip "the screen checks need screen_probe, built with the X11 headers (libx11-dev)"
e2e_require convert
e2e_start_x

# make_game FOLDER: the picture and its layer, without a scenario.
make_game() {
  e2e_one_layer_game "$1"
  convert -size 640x480 xc:black \
    -fill '#ff0000' -draw 'rectangle 0,0 319,239' \
    -fill '#00ff00' -draw 'rectangle 320,0 639,239' \
    -fill '#0000ff' -draw 'rectangle 0,240 319,479' \
    -fill '#ffff00' -draw 'rectangle 320,240 639,479' \
    "$1/ga/quad.png" || e2e_fail "could not make the picture"
}
# The story of the first game ends at once: no message, so no key changes the picture.
still=$E2E_WORK/still
make_game "$still"
printf '#bg quad.png\n#title One\n' >"$still/ta/start"
# In the second, each message names itself in the caption; the text stays in the top-left
# corner of the lower-right quadrant, away from every pixel checked.
reading=$E2E_WORK/reading
make_game "$reading"
cat >"$reading/ta/start" <<'EOF'
#textbox 330,250,300,100
#bg quad.png
#title One
@One.
#title Two
@Two.
#title Three
@Three.
EOF

# Points of the picture and the colour each must show: inside every quadrant, and on both
# sides of the middle lines, which only a correct scale puts where they belong.
checks=(
  "80 60 255 0 0" "560 60 0 255 0" "80 420 0 0 255" "560 420 255 255 0"
  "312 120 255 0 0" "328 120 0 255 0" "160 232 255 0 0" "160 248 0 0 255"
)

now_ms() { echo $(($(date +%s%N) / 1000000)); }

# picture_in SINCE LIMIT X Y W H: waits until the window shows the picture scaled into the
# rectangle X Y W H of its inside, at most LIMIT ms after SINCE (0: now); prints the ms it
# took, or what it saw. The window may move meanwhile: a window manager places it when it
# pleases, and where it goes is not the engine's business.
picture_in() {
  local since=$1 limit=$2 x=$3 y=$4 w=$5 h=$6 check args=()
  for check in "${checks[@]}"; do
    set -- $check
    args+=($((x + $1 * w / 640)) $((y + $2 * h / 480)) "$3" "$4" "$5")
  done
  "$probe" wait "$since" "$limit" "$E2E_WINDOW" "${args[@]}"
}

window_rect() { "$probe" window "$E2E_WINDOW"; }

# The rectangle the picture must fill in full screen: the largest 4:3 one, centred.
full_screen_rect() {
  xdotool getdisplaygeometry | awk '{
    s = $1 / 640; if ($2 / 480 < s) s = $2 / 480
    w = int(640 * s); h = int(480 * s)
    printf "%d %d %d %d", int(($1 - w) / 2), int(($2 - h) / 2), w, h
  }'
}

window_size_is() { [ "$(window_rect | cut -d' ' -f3-)" = "$1" ]; }
window_rect_is() { [ "$(window_rect)" = "$1" ]; }
title_is() { [ "$(xdotool getwindowname "$E2E_WINDOW" 2>/dev/null)" = "$1 - Tirnel" ]; }

# size_changes_within SECONDS SIZE: true as soon as the window's size is no longer SIZE.
size_changes_within() {
  local tries
  for tries in $(seq $(($1 * 20))); do
    window_size_is "$2" || return 0
    sleep 0.05
  done
  return 1
}

# toggle WHAT SIZE RECT: presses Alt+Return and expects the picture to fill RECT of the
# window within 200 ms of the key, with the window at SIZE ("W H"). A key can be lost on its
# way through SDL, and a person would simply press again: when the window kept its old size,
# the key is pressed again (every 3 s, up to 10 times).
toggle() {
  local what=$1 size=$2 rect=$3 before attempt pressed took
  before=$(window_rect | cut -d' ' -f3-)
  for attempt in $(seq 10); do
    xdotool windowfocus --sync "$E2E_WINDOW" || e2e_fail "could not focus the window"
    pressed=$(now_ms)
    xdotool key --clearmodifiers alt+Return || e2e_fail "could not press Alt+Return"
    if took=$(picture_in "$pressed" 200 $rect); then
      e2e_wait 5 "$what: the window to become $size" window_size_is "$size"
      echo "ok: $what: the picture fills $rect $took ms after Alt+Return"
      return 0
    fi
    if size_changes_within 3 "$before"; then
      # The mode changed but the picture was not there in time. A picture that never comes
      # by itself is the fault this test is for; one that comes late is a loaded machine,
      # which is allowed now and then but not for most of the changes.
      took=$(picture_in "$pressed" 5000 $rect) ||
        e2e_fail "$what: the picture did not fill $rect within 5 s of Alt+Return: $took"
      late=$((late + 1))
      e2e_wait 5 "$what: the window to become $size" window_size_is "$size"
      echo "late: $what: the picture fills $rect $took ms after Alt+Return"
      return 0
    fi
  done
  e2e_fail "$what: the window kept its size $before after ten presses of Alt+Return"
}

# Moves the pointer to a place of the screen outside the window and expects it to get there.
expect_pointer_free() {
  local x y w h px py screen_w screen_h
  read -r x y w h <<<"$(window_rect)"
  read -r screen_w screen_h <<<"$(xdotool getdisplaygeometry)"
  px=$((x + w + 40))
  py=$((y + h + 40))
  [ $px -lt "$screen_w" ] || px=$((x - 40))
  [ $py -lt "$screen_h" ] || py=$((y - 40))
  xdotool mousemove "$px" "$py" || e2e_fail "could not move the pointer"
  pointer_at() {
    [ "$(xdotool getmouselocation --shell | head -2 | tr '\n' ' ')" = "X=$px Y=$py " ]
  }
  e2e_wait 5 "the pointer to reach ($px,$py) outside the window" pointer_at
  echo "ok: the pointer leaves the window"
}

# start_in GAME SETUP: starts the program and waits for its picture, with the pointer resting
# inside the window while the mode changes.
start_in() {
  local x y w h
  e2e_start "$1" "$tirnel"
  e2e_wait_window
  e2e_wait 15 "$2: the caption of the first message" title_is One
  picture_in 0 15000 0 0 640 480 >/dev/null || e2e_fail "$2: no picture in the window"
  read -r x y w h <<<"$(window_rect)"
  xdotool mousemove $((x + 100)) $((y + 100))
}

# stays_at TITLE WHAT: the story is still at the message named TITLE half a second after a
# mode change, long enough for a frame that took the chord as a decide to have moved it on.
stays_at() {
  sleep 0.5
  title_is "$1" || e2e_fail "$2: Alt+Return moved the story on to $(xdotool getwindowname \
    "$E2E_WINDOW")"
}

end_program() {
  e2e_until_exit e2e_key alt+F4
  [ "$E2E_STATUS" = 0 ] || e2e_fail "exit status $E2E_STATUS: $(cat "$E2E_WORK/stderr")"
}

play() {
  local setup=$1
  start_in "$still" "$setup"
  toggle "$setup, full screen" "$(xdotool getdisplaygeometry)" "$(full_screen_rect)"
  window_rect_is "0 0 $(xdotool getdisplaygeometry)" ||
    e2e_fail "$setup: the full-screen window does not cover the screen: $(window_rect)"
  toggle "$setup, back in a window" "640 480" "0 0 640 480"
  expect_pointer_free
  end_program

  start_in "$reading" "$setup"
  toggle "$setup, reading, full screen" "$(xdotool getdisplaygeometry)" "$(full_screen_rect)"
  stays_at One "$setup, in full screen"
  e2e_key space
  e2e_wait 5 "$setup: Space to move the story on in full screen" title_is Two
  toggle "$setup, reading, back in a window" "640 480" "0 0 640 480"
  stays_at Two "$setup, back in a window"
  e2e_key space
  e2e_wait 5 "$setup: Space to move the story on back in a window" title_is Three
  echo "ok: $setup: no Alt+Return moved the story on, each Space did"
  end_program
}

late=0
play "bare X server"

command -v openbox >/dev/null ||
  e2e_skip "the bare X server passed; the window manager run needs openbox (apt-get install" \
    "openbox)"
# openbox runs its start-up command once it manages the screen.
openbox --startup "touch $E2E_WORK/openbox-ready" >"$E2E_WORK/openbox.log" 2>&1 &
E2E_OPENBOX=$!
trap 'e2e_stop "$E2E_OPENBOX"; e2e_cleanup' EXIT
e2e_wait 30 "openbox to manage the screen" test -e "$E2E_WORK/openbox-ready"
play "openbox"
# Eight changes of mode in all; most must show the picture within 200 ms.
[ "$late" -le 2 ] || e2e_fail "$late of 8 mode changes showed the picture later than 200 ms"
echo "PASS: full screen and back, under a bare X server and under openbox"
