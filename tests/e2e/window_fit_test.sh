#!/usr/bin/env bash
# The window scale comfort keeps the window on the screen, with the real program under Xvfb: a
# bare X server and openbox, on screens of 1280x1024, 1600x1200 and 800x600. The window is
# first put near the bottom-right corner, where a window grown from its corner would leave the
# screen; after every press of F10 the window's rectangle with its frame must lie inside the
# screen, at a scale that fits: under openbox at 1280x1024 the frame leaves no room for scale 2
# (1282 pixels wide), and the game's own scale 2 starts at 1; at 800x600 the scale stays 1;
# a shrinking window keeps its centre. Each press is known to be taken from WindowScale.xml,
# which F10 writes. Every wait is on a condition with a generous limit.
# Usage: window_fit_test.sh TIRNEL WINDOW_FRAME
set -uo pipefail
. "$(dirname "$0")/lib.sh"
tirnel=$(realpath "$1")
probe=${2:-}

[ -n "$probe" ] && [ -x "$probe" ] ||
  e2e_skip "the frame checks need window_frame, built with the X11 headers (libx11-dev)"

# frame: "X Y W H SCREEN_W SCREEN_H" of the program's window, frame included.
frame() { "$probe" "$E2E_WINDOW"; }
settled() {
  local first
  first=$(frame) || return 1
  sleep 0.3
  [ "$(frame)" = "$first" ]
}
size_is() { [ "$(xdotool getwindowgeometry "$E2E_WINDOW" | awk '/Geometry/ { print $2 }')" = "$1" ]; }
kept_is() { grep -q ">$1<" "$game/WindowScale.xml"; }

# expect_inside WHAT SIZE: waits for the window to be SIZE and to stay put, then fails unless
# all of it, frame included, lies on the screen. Leaves the frame's rectangle in rect.
expect_inside() {
  e2e_wait 15 "$1: a window of $2" size_is "$2"
  e2e_wait 15 "$1: the window to stay put" settled
  rect=$(frame)
  local x y w h sw sh
  read -r x y w h sw sh <<<"$rect"
  [ "$x" -ge 0 ] && [ "$y" -ge 0 ] && [ $((x + w)) -le "$sw" ] && [ $((y + h)) -le "$sh" ] ||
    e2e_fail "$1: the window $w x $h at ($x, $y) leaves the $sw x $sh screen"
  echo "ok: $1: $2, framed $w x $h at ($x, $y) on $sw x $sh"
}

# press WHAT SCALE: presses F10 and waits until the program has taken it (it keeps the scale
# it moved to in WindowScale.xml), then expects the window inside the screen at that scale.
press() {
  rm -f "$game/WindowScale.xml"
  e2e_key F10
  e2e_wait 15 "$1: F10 to be taken" kept_is "$2"
  expect_inside "$1" "$((640 * $2))x$((480 * $2))"
}

# centre_kept WHAT BEFORE: the centre of the window's frame is where it was in BEFORE (a
# rectangle from frame), within a pixel for the halves that round.
centre_kept() {
  local bx by bw bh x y w h rest
  read -r bx by bw bh rest <<<"$2"
  read -r x y w h rest <<<"$rect"
  local dx=$((2 * x + w - 2 * bx - bw)) dy=$((2 * y + h - 2 * by - bh))
  [ "${dx#-}" -le 2 ] && [ "${dy#-}" -le 2 ] || e2e_fail "$1: the centre moved by ($dx, $dy)/2"
  echo "ok: $1: the window kept its centre"
}

# play SETUP SCREEN SCALE STEPS...: a game whose own scale is SCALE, its window put near the
# bottom-right corner, then F10 once for each step, which names the scale it must bring;
# "centre" checks that the last step kept the window's centre.
play() {
  local setup=$1 start=$2 step before screen_w screen_h
  shift 2
  game="$E2E_WORK/game"
  e2e_one_layer_game "$game"
  printf '<Settings><Comforts><windowScale>%s</windowScale></Comforts></Settings>\n' "$start" \
    >"$game/ta/Settings.xml"
  printf '#title Fit\n@One.\n' >"$game/ta/start"
  e2e_start "$game" "$tirnel"
  e2e_wait_window
  e2e_wait 15 "$setup: the caption" e2e_caption_is "Fit - Tirnel"
  expect_inside "$setup, at the start" 640x480
  read -r screen_w screen_h <<<"$(xdotool getdisplaygeometry)"
  xdotool windowmove "$E2E_WINDOW" $((screen_w - 700)) $((screen_h - 560))
  e2e_wait 15 "$setup: the window to leave the centre" settled
  expect_inside "$setup, near the corner" 640x480
  for step in "$@"; do
    if [ "$step" = centre ]; then
      centre_kept "$setup" "$before"
      continue
    fi
    before=$rect
    press "$setup, F10 to scale $step" "$step"
  done
  e2e_until_exit e2e_key alt+F4
  [ "$E2E_STATUS" = 0 ] || e2e_fail "$setup: exit status $E2E_STATUS: $(cat "$E2E_WORK/stderr")"
}

# on_screen SIZE WM SETUP ARGS...: plays in an X server of its own (in a subshell, whose exit
# takes the server and openbox down), under openbox when WM is "openbox".
on_screen() {
  local size=$1 wm=$2
  shift 2
  (
    E2E_SCREEN=${size}x24 e2e_start_x
    if [ "$wm" = openbox ]; then
      # openbox runs its start-up command once it manages the screen.
      openbox --startup "touch $E2E_WORK/openbox-ready" >"$E2E_WORK/openbox.log" 2>&1 &
      E2E_OPENBOX=$!
      trap 'e2e_stop "$E2E_OPENBOX"; e2e_cleanup' EXIT
      e2e_wait 30 "openbox to manage the screen" test -e "$E2E_WORK/openbox-ready"
    fi
    play "$@"
  ) || exit $?
}

on_screen 1280x1024 bare "bare X server, 1280x1024" 1 2 1 centre 2
command -v openbox >/dev/null ||
  e2e_skip "the bare X server passed; the window manager runs need openbox (apt-get install" \
    "openbox)"
on_screen 1280x1024 openbox "openbox, 1280x1024" 2 1 1
on_screen 1600x1200 openbox "openbox, 1600x1200" 1 2 1 centre 2
on_screen 800x600 openbox "openbox, 800x600" 1 1 1
echo "PASS: after every F10 the window lies whole on the screen, at a scale that fits"
