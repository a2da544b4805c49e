#!/usr/bin/env bash
# Figures of the engine playing a game under Xvfb, each beside its reference where it has one:
#  - start to first presented frame (startup_tool, the engine's own start-up and loop) against
#    a bare SDL program that brings up the same libraries and shows one frame (bare_sdl_tool),
#    as medians of several alternating runs;
#  - peak resident memory and idle CPU of the real program waiting for the reader;
#  - the time from Alt+F4 to the end of the process.
# Usage: bench/player_figures.sh BENCH-BUILD-DIR TIRNEL GAME-DIR [RUNS]
set -euo pipefail

build=$(realpath "$1")
tirnel=$(realpath "$2")
game=$(realpath "$3")
runs=${4:-11}
# A private X server and scratch folder, shared with the end-to-end tests.
. "$(dirname "$0")/../tests/e2e/lib.sh"
e2e_start_x
work=$E2E_WORK
export SDL_AUDIODRIVER=${SDL_AUDIODRIVER:-dummy}

median() { sort -n | awk '{a[NR] = $1} END {print a[int((NR + 1) / 2)]}'; }
now_ms() { date +%s%3N; }

cp -r "$game/." "$work/"
# A copy whose opening crossfade is taken out: a game that opens with a fade presents its first
# picture only at the fade's first step, 90 ms after the scenario starts.
mkdir "$work/nofade"
cp -r "$game/." "$work/nofade/"
awk '!done && /^#mix/ { done = 1; next } { print }' "$game/ta/start" >"$work/nofade/ta/start"
engine=()
nofade=()
shutdown=()
bare=()
for _ in $(seq "$runs"); do
  read -r first closing < <(cd "$work" && "$build/bench/startup_tool" "$(now_ms)")
  engine+=("$first")
  shutdown+=("$closing")
  read -r first closing < <(cd "$work/nofade" && "$build/bench/startup_tool" "$(now_ms)")
  nofade+=("$first")
  bare+=("$(cd "$work" && "$build/bench/bare_sdl_tool" "$(now_ms)")")
done
engine_ms=$(printf '%s\n' "${engine[@]}" | median)
nofade_ms=$(printf '%s\n' "${nofade[@]}" | median)
shutdown_ms=$(printf '%s\n' "${shutdown[@]}" | median)
bare_ms=$(printf '%s\n' "${bare[@]}" | median)
awk -v e="$engine_ms" -v n="$nofade_ms" -v b="$bare_ms" -v s="$shutdown_ms" 'BEGIN {
  printf "start to first presented frame: bare SDL %.1f ms (reference)\n", b
  printf "  engine, the game as it is:         %.1f ms, ratio %.2f\n", e, e / b
  printf "  engine, without the opening fade:  %.1f ms, ratio %.2f\n", n, n / b
  printf "engine shutdown after the first frame: %.1f ms\n", s
}'

rm -f "$work/GlobalSave.xml"
(cd "$work" && exec "$tirnel") &
pid=$!
window=""
for _ in $(seq 2000); do
  window=$(xdotool search --pid "$pid" --name 'Tirnel$' 2>/dev/null | head -1) && [ -n "$window" ] && break
  sleep 0.005
done
sleep 2  # the first stop is shown and the reader is waited for
ticks=$(getconf CLK_TCK)
before=$(awk '{print $14 + $15}' "/proc/$pid/stat")
sleep 5
after=$(awk '{print $14 + $15}' "/proc/$pid/stat")
peak=$(awk '/^VmHWM/ {print $2}' "/proc/$pid/status")
start=$(date +%s%N)
xdotool windowfocus --sync "$window" key alt+F4
status=0
wait "$pid" || status=$?
stop=$(date +%s%N)
awk -v kb="$peak" -v t="$((after - before))" -v hz="$ticks" \
  'BEGIN { printf "peak RSS %.1f MB; idle CPU waiting for the reader %.2f %% of one core over 5 s\n",
           kb / 1024, 100 * t / hz / 5 }'
awk -v ns="$((stop - start))" -v s="$status" \
  'BEGIN { printf "Alt+F4 to exit: %.1f ms (exit status %d)\n", ns / 1e6, s }'
[ -f "$work/GlobalSave.xml" ] && echo "GlobalSave.xml written at exit"
