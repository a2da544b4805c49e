#!/usr/bin/env bash
# SIGTERM, SIGINT and SIGHUP end the program as the window's close button does: within a
# second, with exit status 0 and the global save written. Under X the program sleeps on the
# window's connection while it waits for the reader, and the signal has to wake it; on SDL's
# dummy video driver it keeps its 5 ms step.
# Usage: stop_signal_test.sh TIRNEL
set -euo pipefail
. "$(dirname "$0")/lib.sh"
tirnel=$(realpath "$1")

e2e_start_x
game=$E2E_WORK/game
e2e_one_layer_game "$game"
cat >"$game/ta/Variables.xml" <<'XML'
<?xml version="1.0"?>
<VariableList><variable type="global">plays</variable></VariableList>
XML
# Until the first frame has started the story there is no scenario whose globals could be
# saved, and a slow build (the sanitizers') takes a while to get there. The story's first
# statement is a command the engine does not know, which it names on stderr with TIRNEL_LOG set:
# that line says the story has started, under either driver.
printf '#started\n@Waiting for the reader.\n#variable plays=plays+1\n@Read on.\n' >"$game/ta/start"
log=$E2E_WORK/stderr
story_started() { grep -q 'C201' "$log"; }
# A shell without job control starts background commands with SIGINT ignored, and the program
# keeps a signal ignored that it was started with; with job control they get the default.
set -m

now_ms() { date +%s%3N; }
audio_thread_runs() { [ "$(ls "/proc/$E2E_PID/task" 2>/dev/null | wc -l)" -ge 2 ]; }

for driver in x11 dummy; do
  for signal in TERM INT HUP; do
    rm -f "$game/GlobalSave.xml"
    : >"$log"
    (cd "$game" && SDL_VIDEODRIVER=$driver SDL_AUDIODRIVER=dummy TIRNEL_LOG=1 exec "$tirnel" 2>"$log") &
    E2E_PID=$!
    if [ "$driver" = x11 ]; then
      e2e_wait_window
      e2e_wait 30 "the story to start" story_started
      e2e_wait 15 "the first stop to settle" e2e_settled
    else
      # No window to look at: the audio thread is there once the device is open, and the
      # first frames follow within milliseconds.
      e2e_wait 15 "the audio device to open" audio_thread_runs
      e2e_wait 30 "the story to start" story_started
      sleep 0.3
    fi
    sent=$(now_ms)
    kill -"$signal" "$E2E_PID"
    e2e_ended_within 5 || e2e_fail "$driver, SIG$signal: the program still runs after 5 s"
    took=$(($(now_ms) - sent))
    status=0
    wait "$E2E_PID" || status=$?
    E2E_PID=""
    [ "$status" = 0 ] || e2e_fail "$driver, SIG$signal: exit status $status"
    [ "$took" -le 1000 ] || e2e_fail "$driver, SIG$signal: ended only after $took ms"
    grep -q '<variable' "$game/GlobalSave.xml" 2>/dev/null ||
      e2e_fail "$driver, SIG$signal: no global save written"
    echo "ok: $driver, SIG$signal ends the program in $took ms with the global save written"
  done
done
echo "PASS: stop signals end the program as the close button does"
