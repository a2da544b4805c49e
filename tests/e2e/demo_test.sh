#!/usr/bin/env bash
# Plays a copy of the demo game with the real program as a person would: under Xvfb, with
# keys and a mouse click sent by xdotool, checking screenshots at chosen pixels, then Alt+F4,
# the exit status and the global save. Every wait is on a condition with a generous limit.
# Usage: demo_test.sh TIRNEL DEMO-GAME-DIR
set -uo pipefail

tirnel=$(realpath "$1")
game=$(realpath "$2")
for tool in Xvfb xdotool import convert; do
  command -v "$tool" >/dev/null || { echo "SKIP: $tool is not installed"; exit 77; }
done

display=""
for n in $(seq 200 260); do
  [ -e /tmp/.X11-unix/X$n ] || [ -e /tmp/.X$n-lock ] || { display=":$n"; break; }
done
[ -n "$display" ] || { echo "no free X display"; exit 1; }
work=$(mktemp -d)
Xvfb "$display" -screen 0 800x600x24 -nolisten tcp >"$work/xvfb.log" 2>&1 &
xvfb=$!
pid=""
cleanup() {
  [ -n "$pid" ] && kill "$pid" 2>/dev/null
  kill "$xvfb" 2>/dev/null
  rm -rf "$work"
}
trap cleanup EXIT
export DISPLAY=$display SDL_AUDIODRIVER=dummy

fail() { echo "FAIL: $*"; exit 1; }
# Polls a command until it succeeds, for at most the given number of seconds.
wait_for() {
  local limit=$1
  shift
  local deadline=$((SECONDS + limit))
  until "$@"; do
    [ $SECONDS -lt $deadline ] || return 1
    sleep 0.1
  done
}

wait_for 20 xdotool getdisplaygeometry >/dev/null 2>&1 || fail "Xvfb did not start"
mkdir "$work/game"
cp -r "$game/." "$work/game/"
rm -f "$work/game/GlobalSave.xml" "$work/game"/LocalSave*.xml

(cd "$work/game" && exec "$tirnel") >"$work/out.log" 2>&1 &
pid=$!

window=""
find_window() { window=$(xdotool search --pid "$pid" --name 'Tirnel$' 2>/dev/null | head -1); [ -n "$window" ]; }
wait_for 30 find_window || fail "no window appeared"

title_is() { [ "$(xdotool getwindowname "$window" 2>/dev/null)" = "$1" ]; }
wait_for 10 title_is "The Lighthouse at Cape Tirnel - Tirnel" ||
  fail "caption is '$(xdotool getwindowname "$window")'"

# The colour of a pixel of the window as "r g b".
pixel() {
  import -window "$window" "$work/shot.png" 2>/dev/null || return 1
  convert "$work/shot.png" -format \
    "%[fx:round(255*p{$1,$2}.r)] %[fx:round(255*p{$1,$2}.g)] %[fx:round(255*p{$1,$2}.b)]" info:
}
# The colour of a pixel of a picture of the game, darkened as the translucent shade does.
picture_pixel() {
  convert "$work/game/ga/$1" -format \
    "%[fx:round(255*p{$2,$3}.r)] %[fx:round(255*p{$2,$3}.g)] %[fx:round(255*p{$2,$3}.b)]" info: |
    awk -v f="${4:-1}" '{ printf "%d %d %d", $1 * f, $2 * f, $3 * f }'
}
# True when the window's pixel is within a small distance of the expected colour.
looks_like() {
  local x=$1 y=$2 expected=$3 seen
  seen=$(pixel "$x" "$y") || return 1
  awk -v a="$seen" -v b="$expected" 'BEGIN {
    split(a, p); split(b, q)
    for (i = 1; i <= 3; i++) { d = p[i] - q[i]; if (d < -8 || d > 8) exit 1 }
  }'
}
expect_pixel() {
  local what=$1 x=$2 y=$3 expected=$4
  wait_for 15 looks_like "$x" "$y" "$expected" ||
    fail "$what: pixel ($x,$y) is '$(pixel "$x" "$y")', expected about '$expected'"
  echo "ok: $what"
}
shot_hash() { import -window "$window" rgb:- 2>/dev/null | md5sum; }
# Presses a key and waits until the picture has changed, so that each key reaches its own
# frame (two keys in one frame would count as one).
changed_since() { [ "$(shot_hash)" != "$1" ]; }
key_and_wait() {
  local before
  before=$(shot_hash)
  key "$1"
  wait_for 15 changed_since "$before" || fail "the picture did not change after $1"
}
key() { xdotool windowfocus --sync "$window" key --clearmodifiers "$1"; }
click() { xdotool mousemove --window "$window" --sync "$1" "$2" click 1; }

# The title picture fades in, and the translucent message window darkens its lower part.
expect_pixel "title picture" 320 100 "$(picture_pixel title.png 320 100)"
expect_pixel "translucent message window" 615 465 "$(picture_pixel title.png 615 465 0.6078)"

# Space reads on to the language question, a second Space shows the choices in the message
# window; a click on the first line takes English, which opens chapter 1 at dawn.
key_and_wait space
key_and_wait space
click 60 342
expect_pixel "chapter 1 background after choosing with the mouse" 320 250 \
  "$(picture_pixel dawn.png 320 250)"
title_is "Chapter 1: Dawn - Tirnel" || fail "caption after the choice is '$(xdotool getwindowname "$window")'"
echo "ok: caption of chapter 1"

key alt+F4
wait_for 20 bash -c "! kill -0 $pid 2>/dev/null" || fail "the program did not end after Alt+F4"
wait "$pid"
status=$?
pid=""
[ "$status" -eq 0 ] || fail "exit status $status"
echo "ok: exit status 0 after Alt+F4"
grep -q '<variable name="counter">1</variable>' "$work/game/GlobalSave.xml" ||
  fail "GlobalSave.xml: $(cat "$work/game/GlobalSave.xml" 2>/dev/null)"
echo "ok: the global save holds the play counter"
