#!/usr/bin/env bash
# Measures the idle engine in an empty folder under Xvfb, once per way of presenting the
# picture: the time from launch to the window, the resident memory, the number of threads and
# the CPU share of one core over an idle stretch; then, with the present tool, the cost of
# showing one picture in a window and in full screen (scaled to the 1024x768 screen), and
# whether the full-screen pictures of the two paths differ. The README's figures come from
# here.
# Usage: bench/measure_rendering.sh TIRNEL [PRESENT-TOOL]
# IDLE_SECONDS (5) sets the idle stretch; SHOTS_DIR keeps the two full-screen screenshots.
set -euo pipefail

tirnel=$(realpath "$1")
tool=${2:+$(realpath "$2")}
idle=${IDLE_SECONDS:-5}
shots=${SHOTS_DIR:-}
# A private X server and scratch folder, shared with the end-to-end tests.
. "$(dirname "$0")/../tests/e2e/lib.sh"
e2e_start_x
work=$E2E_WORK/run
mkdir "$work"

ticks=$(getconf CLK_TCK)
wait_window() {
  local pid=$1 window=""
  for _ in $(seq 2000); do
    window=$(xdotool search --pid "$pid" --name ' - Tirnel$' 2>/dev/null | head -1) && [ -n "$window" ] && break
    sleep 0.005
  done
  echo "$window"
}
# Alt+F4 to the window the process shows now (SDL may have replaced the first one when it set
# up its renderer); SIGTERM, which SDL also turns into a quit event, if that fails.
close_window() {
  local window
  window=$(wait_window "$1")
  { [ -n "$window" ] && xdotool windowfocus --sync "$window" key alt+F4 2>/dev/null; } ||
    kill -TERM "$1"
  wait "$1" || true
}
now_ms() { date +%s%3N; }
cpu_ticks() { awk '{print $14 + $15}' "/proc/$1/stat"; }

measure() {
  local name=$1
  shift
  local start pid window
  start=$(now_ms)
  (cd "$work" && exec env SDL_AUDIODRIVER=dummy "$@" "$tirnel" 2>/dev/null) &
  pid=$!
  window=$(wait_window "$pid")
  local ready=$(($(now_ms) - start))
  sleep 1  # let start-up work settle before the idle stretch
  local before after
  before=$(cpu_ticks "$pid")
  sleep "$idle"
  after=$(cpu_ticks "$pid")
  local rss threads
  rss=$(awk '/^VmRSS/ {print $2}' "/proc/$pid/status")
  threads=$(awk '/^Threads/ {print $2}' "/proc/$pid/status")
  close_window "$pid"
  awk -v n="$name" -v ms="$ready" -v kb="$rss" -v th="$threads" -v t="$((after - before))" \
    -v hz="$ticks" -v s="$idle" \
    'BEGIN { printf "%-34s start %5d ms  RSS %6.1f MB  threads %3d  idle CPU %5.2f %%\n",
             n, ms, kb / 1024, th, 100 * t / hz / s }'
}

# Every variable is given explicitly, so that the engine's own choice does not mask a path. The
# engine is no OpenGL program, so SDL12COMPAT_OPENGL_SCALING changes nothing for it (the second
# row shows that); what counts is the renderer sdl12-compat presents through and, for the
# software renderer, whether SDL builds the window's framebuffer on OpenGL.
measure "OpenGL renderer (SDL's default)" SDL_RENDER_DRIVER=opengl
measure "  same, OpenGL scaling off" SDL_RENDER_DRIVER=opengl SDL12COMPAT_OPENGL_SCALING=0
measure "software renderer, GL framebuffer" SDL_RENDER_DRIVER=software SDL_FRAMEBUFFER_ACCELERATION=1
measure "software renderer, X framebuffer" SDL_RENDER_DRIVER=software SDL_FRAMEBUFFER_ACCELERATION=0

[ -n "$tool" ] || exit 0
# One run of the present tool; in full screen the window is then stretched over the screen as
# a window manager would do, and the screen is saved.
present() {
  local name=$1 mode=$2 shot=$3
  shift 3
  local pid window line
  (cd "$work" && exec env SDL_AUDIODRIVER=dummy "$@" "$tool" $mode 300 2>/dev/null >"$work/out") &
  pid=$!
  # The window is looked up once the copies are done: a mode change may make a new one.
  for _ in $(seq 1000); do [ -s "$work/out" ] && break; sleep 0.01; done
  window=$(wait_window "$pid")
  if [ "$mode" = fullscreen ]; then
    xdotool windowmove "$window" 0 0 windowsize "$window" 1024 768
    sleep 1  # the tool shows its picture again every 100 ms
    import -window root "$shot" 2>/dev/null || true
  fi
  close_window "$pid"
  printf '%-34s %s\n' "$name" "$(cat "$work/out")"
}

gl=(SDL_RENDER_DRIVER=opengl)
sw=(SDL_RENDER_DRIVER=software SDL_FRAMEBUFFER_ACCELERATION=0)
present "OpenGL renderer" "" "" "${gl[@]}"
present "OpenGL renderer" fullscreen "${shots:-$work}/gl.png" "${gl[@]}"
present "software renderer, X framebuffer" "" "" "${sw[@]}"
present "software renderer, X framebuffer" fullscreen "${shots:-$work}/sw.png" "${sw[@]}"
gl_shot=${shots:-$work}/gl.png
sw_shot=${shots:-$work}/sw.png
if command -v compare >/dev/null && [ -s "$gl_shot" ] && [ -s "$sw_shot" ]; then
  differing=$(compare -metric AE "$gl_shot" "$sw_shot" null: 2>&1 || true)
  peak=$(compare -metric PAE "$gl_shot" "$sw_shot" null: 2>&1 | sed 's/.*(\(.*\))/\1/' || true)
  awk -v n="$differing" -v p="$peak" 'BEGIN { printf "full-screen pictures: %d of 786432 pixels differ, by at most %.0f of 255 in a channel\n", n, p * 255 }'

fi
