#!/usr/bin/env bash
# Figures of the engine playing a game under Xvfb, each beside its reference measured in the
# same run, the timings as median, min and max of alternating runs:
#  - start to first presented frame (startup_tool, the engine's own start-up and loop) against
#    a bare SDL program that brings up the same libraries and shows one frame (bare_sdl_tool);
#  - idle CPU over 20 s of the real program waiting for the reader with the game's music
#    playing, against the bare program playing the same music and polling the queue with
#    SDL_Delay(10); the main thread apart, since the mixer's thread decodes the music in both;
#    for the game as it is and for a copy without its reader comforts (no click mark blinking);
#  - peak resident memory of the program;
#  - from Alt+F4 (pressed through XTest by window_close_tool) to the window gone and to the
#    end of the process, for the program and for the bare one, which closes its audio device
#    first as SDL programs usually do.
# Usage: bench/player_figures.sh BENCH-BUILD-DIR TIRNEL GAME-DIR [RUNS]  (RUNS at least 7)
set -euo pipefail

build=$(realpath "$1")
tirnel=$(realpath "$2")
game=$(realpath "$3")
runs=${4:-11}
[ "$runs" -ge 7 ] || runs=7
idle_seconds=20
# A private X server and scratch folder, shared with the end-to-end tests.
. "$(dirname "$0")/../tests/e2e/lib.sh"
e2e_start_x
work=$E2E_WORK
export SDL_AUDIODRIVER=${SDL_AUDIODRIVER:-dummy}

# "median M (min A, max B)" of the numbers on standard input.
spread() {
  sort -n | awk '{ a[NR] = $1 } END {
    printf "median %.1f ms (min %.1f, max %.1f)", a[int((NR + 1) / 2)], a[1], a[NR] }'
}
median() { sort -n | awk '{ a[NR] = $1 } END { print a[int((NR + 1) / 2)] }'; }
now_ms() { date +%s%3N; }

cp -r "$game/." "$work/"
# A copy whose opening crossfade is taken out: a game that opens with a fade presents its first
# picture only at the fade's first step, 90 ms after the scenario starts.
mkdir "$work/nofade"
cp -r "$game/." "$work/nofade/"
awk '!done && /^#mix/ { done = 1; next } { print }' "$game/ta/start" >"$work/nofade/ta/start"
# A copy without the reader comforts, whose click mark would blink while the reader reads.
mkdir "$work/plain"
cp -r "$game/." "$work/plain/"
awk '/<Comforts>/ { skip = 1 } !skip { print } /<\/Comforts>/ { skip = 0 }' "$game/ta/Settings.xml" \
  >"$work/plain/ta/Settings.xml"
# The music the game starts with, for the bare program to play as well.
music=$(awk '/^#music/ { print $2; exit }' "$game/ta/start" | tr -d '"')
music_file=""
[ -n "$music" ] && [ -f "$work/ma/$music" ] && music_file="$work/ma/$music"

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
bare_ms=$(printf '%s\n' "${bare[@]}" | median)
echo "start to first presented frame, $runs alternating runs:"
echo "  bare SDL (reference):              $(printf '%s\n' "${bare[@]}" | spread)"
echo "  engine, the game as it is:         $(printf '%s\n' "${engine[@]}" | spread)," \
  "ratio $(awk -v e="$engine_ms" -v b="$bare_ms" 'BEGIN { printf "%.2f", e / b }')"
echo "  engine, without the opening fade:  $(printf '%s\n' "${nofade[@]}" | spread)," \
  "ratio $(awk -v e="$nofade_ms" -v b="$bare_ms" 'BEGIN { printf "%.2f", e / b }')"
echo "  engine shutdown after the first frame: $(printf '%s\n' "${shutdown[@]}" | spread)"

# window_of PID: the visible window of the process, waiting up to 10 s.
window_of() {
  local window=""
  for _ in $(seq 2000); do
    window=$(xdotool search --onlyvisible --pid "$1" 2>/dev/null | head -1) && [ -n "$window" ] &&
      break
    sleep 0.005
  done
  echo "$window"
}

# cpu_ns PID [TID]: nanoseconds on the CPU of the process's threads (or of one of them), from
# the scheduler's own count, which is finer than the clock ticks of /proc/PID/stat.
cpu_ns() {
  if [ -n "${2:-}" ]; then
    awk '{ print $1 }' "/proc/$1/task/$2/schedstat"
  else
    cat /proc/"$1"/task/*/schedstat | awk '{ sum += $1 } END { printf "%d\n", sum }'
  fi
}

# start_program NAME: starts the engine (in the game's folder or, as "plain", in the copy
# without comforts) or the bare program; sets pid.
start_program() {
  rm -f "$work/GlobalSave.xml" "$work/plain/GlobalSave.xml"
  if [ "$1" = engine ]; then
    (cd "$work" && exec "$tirnel" >/dev/null) &
  elif [ "$1" = plain ]; then
    (cd "$work/plain" && exec "$tirnel" >/dev/null) &
  else
    (cd "$work" && exec "$build/bench/bare_sdl_tool" idle $music_file) &
  fi
  pid=$!
}

# close_program: Alt+F4 in the program's window, then waits for the process (which must be a
# child of this shell, so no subshell may run this); sets window_ms and exit_ms.
close_program() {
  local window pressed status=0
  window=$(window_of "$pid")
  read -r window_ms pressed < <("$build/bench/window_close_tool" "$window" || true)
  case ${window_ms:--} in -*) e2e_fail "the window did not go within 10 s of Alt+F4" ;; esac
  wait "$pid" || status=$?
  [ "$status" = 0 ] || e2e_fail "exit status $status after Alt+F4"
  exit_ms=$(awk -v p="$pressed" -v e="$(now_ms)" 'BEGIN { printf "%.1f", e - p }')
}

# idle_figures NAME: CPU over idle_seconds while the program waits; sets idle (the process's
# percent of one core), idle_main (its main thread's) and peak (kB).
idle_figures() {
  local before main_before after main_after started stopped
  start_program "$1"
  [ -n "$(window_of "$pid")" ] || e2e_fail "$1 shows no window"
  sleep 2 # the first stop is shown (after the opening fade) and the reader is waited for
  started=$(date +%s%N)
  before=$(cpu_ns "$pid")
  main_before=$(cpu_ns "$pid" "$pid")
  sleep "$idle_seconds"
  after=$(cpu_ns "$pid")
  main_after=$(cpu_ns "$pid" "$pid")
  stopped=$(date +%s%N)
  peak=$(awk '/^VmHWM/ { print $2 }' "/proc/$pid/status")
  close_program
  idle=$(awk -v t="$((after - before))" -v w="$((stopped - started))" \
    'BEGIN { printf "%.3f", 100 * t / w }')
  idle_main=$(awk -v t="$((main_after - main_before))" -v w="$((stopped - started))" \
    'BEGIN { printf "%.3f", 100 * t / w }')
}

idle_figures engine
engine_cpu=$idle engine_main=$idle_main engine_peak=$peak
idle_figures plain
plain_cpu=$idle plain_main=$idle_main
idle_figures bare
bare_cpu=$idle bare_main=$idle_main bare_peak=$peak
echo "idle CPU waiting for the reader over $idle_seconds s, ${music:-no} music playing:"
echo "  bare SDL polling with SDL_Delay(10) (reference): $bare_cpu % of one core" \
  "(main thread $bare_main %)"
echo "  engine:                                          $engine_cpu % of one core" \
  "(main thread $engine_main %)"
echo "  engine, the game without its reader comforts:    $plain_cpu % of one core" \
  "(main thread $plain_main %)"
awk -v e="$engine_peak" -v b="$bare_peak" \
  'BEGIN { printf "peak RSS: engine %.1f MB, bare SDL %.1f MB\n", e / 1024, b / 1024 }'

gone=()
ended=()
bare_gone=()
bare_ended=()
saved=0
for _ in $(seq "$runs"); do
  for name in engine bare; do
    start_program "$name"
    [ -n "$(window_of "$pid")" ] || e2e_fail "$name shows no window"
    sleep 1.5 # past the opening fade
    close_program
    if [ "$name" = engine ]; then
      gone+=("$window_ms")
      ended+=("$exit_ms")
      [ -f "$work/GlobalSave.xml" ] && saved=$((saved + 1))
    else
      bare_gone+=("$window_ms")
      bare_ended+=("$exit_ms")
    fi
  done
done
echo "Alt+F4, $runs alternating runs:"
echo "  engine:   window gone $(printf '%s\n' "${gone[@]}" | spread);" \
  "process ended $(printf '%s\n' "${ended[@]}" | spread)"
echo "  bare SDL: window gone $(printf '%s\n' "${bare_gone[@]}" | spread);" \
  "process ended $(printf '%s\n' "${bare_ended[@]}" | spread)"
echo "GlobalSave.xml written at $saved of the engine's $runs exits"
