#!/usr/bin/env bash
# Idle CPU of the real program under Xvfb while the click marker blinks after a message,
# beside the same game without the marker (the comforts off), measured in the same run: the
# process's CPU time over SECONDS (20) of waiting for the reader, from the scheduler's own
# count of each thread, as a percent of one core. The marker is checked to really blink during
# the measurement (the window's picture changes), so a figure of a frozen marker cannot pass.
# Usage: bench/comfort_figures.sh TIRNEL [SECONDS]  (TIRNEL from a Release build)
set -euo pipefail

tirnel=$(realpath "$1")
seconds=${2:-20}
. "$(dirname "$0")/../tests/e2e/lib.sh"
e2e_require import
e2e_start_x
export SDL_AUDIODRIVER=${SDL_AUDIODRIVER:-dummy}

# game FOLDER COMFORTS: a one-layer game that shows one message and waits.
game() {
  e2e_one_layer_game "$1"
  convert -size 640x480 xc:'#204060' "$1/ga/sea.png"
  printf '#bg sea.png\n@The lamp turns, and turns, and turns.\n' >"$1/ta/start"
  [ -z "$2" ] || printf '<Settings><Comforts>%s</Comforts></Settings>\n' "$2" >"$1/ta/Settings.xml"
}
game "$E2E_WORK/marker" "<clickMarker>800</clickMarker>"
game "$E2E_WORK/plain" ""

cpu_ns() { cat /proc/"$1"/task/*/schedstat | awk '{ sum += $1 } END { printf "%d\n", sum }'; }

# idle NAME: sets percent, the process's CPU over the seconds as a percent of one core, and
# blinks, how many of the screenshots taken during the seconds differed from the one before.
idle() {
  e2e_start "$E2E_WORK/$1" "$tirnel"
  e2e_wait_window
  e2e_wait 15 "the picture to settle" e2e_settled
  sleep 1
  local pid=$E2E_PID before after started stopped last shot
  blinks=0
  last=$(e2e_shot_hash)
  started=$(date +%s%N)
  before=$(cpu_ns "$pid")
  for _ in $(seq $((seconds * 2))); do
    sleep 0.5
    shot=$(e2e_shot_hash)
    [ "$shot" = "$last" ] || blinks=$((blinks + 1))
    last=$shot
  done
  after=$(cpu_ns "$pid")
  stopped=$(date +%s%N)
  percent=$(awk -v t="$((after - before))" -v w="$((stopped - started))" \
    'BEGIN { printf "%.2f", 100 * t / w }')
  e2e_stop "$pid"
  E2E_PID=""
}

idle plain
plain_percent=$percent plain_blinks=$blinks
idle marker
marker_percent=$percent marker_blinks=$blinks
echo "idle CPU waiting for the reader over $seconds s (the screenshots every 0.5 s included):"
echo "  no comforts (reference):        $plain_percent % of one core ($plain_blinks changes seen)"
echo "  click marker blinking at 800 ms: $marker_percent % of one core ($marker_blinks changes seen)"
[ "$marker_blinks" -gt "$seconds" ] || e2e_fail "the marker did not blink: $marker_blinks changes"
