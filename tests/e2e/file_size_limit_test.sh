#!/usr/bin/env bash
# A file size limit (ulimit -f) smaller than a quick save does not end the play: the save
# fails as on a full disk, the reader is told in the message window and the log names it, no
# temporary file is left, and Alt+F4 then ends the program with status 0 and the globals saved
# (a save within the limit still works).
# Usage: file_size_limit_test.sh TIRNEL
set -uo pipefail
. "$(dirname "$0")/lib.sh"
tirnel=$(realpath "$1")

e2e_start_x
game=$E2E_WORK/game
e2e_counting_game "$game" "<quickSave/>"
# Enough local variables that a quick save is several KiB, while the global save stays small.
{
  echo '<?xml version="1.0"?>'
  echo '<VariableList><variable type="global">plays</variable>'
  for i in $(seq 200); do echo "<variable type=\"local\">filler$i</variable>"; done
  echo '</VariableList>'
} >"$game/ta/Variables.xml"

# The limit is in KiB: 2 KiB holds the global save, not the quick save.
(cd "$game" && ulimit -f 2 && SDL_VIDEODRIVER=x11 SDL_AUDIODRIVER=dummy TIRNEL_LOG=1 \
  exec "$tirnel" >"$E2E_WORK/stdout" 2>"$E2E_WORK/stderr") &
E2E_PID=$!
e2e_wait_window
e2e_read_to_the_count
told() { grep -q 'tirnel: QuickSave.xml: error P701: the save could not be written' "$E2E_WORK/stderr"; }
for _ in $(seq 20); do
  e2e_key F5
  e2e_soon told && break
  kill -0 "$E2E_PID" 2>/dev/null || break
done
kill -0 "$E2E_PID" 2>/dev/null || {
  e2e_wait_exit
  e2e_fail "the quick save ended the program with status $E2E_STATUS"
}
e2e_wait 15 "the failed quick save to be told" told
[ ! -e "$game/QuickSave.xml" ] || e2e_fail "a QuickSave.xml was left"
[ -z "$(find "$game" -name '*.tmp')" ] || e2e_fail "temporary files left: $(ls -A "$game")"
echo "ok: the quick save fails, told, and the play goes on"

e2e_until_exit e2e_key alt+F4
[ "$E2E_STATUS" = 0 ] || e2e_fail "exit status $E2E_STATUS after Alt+F4"
grep -q '<variable name="plays">1</variable>' "$game/GlobalSave.xml" 2>/dev/null ||
  e2e_fail "the globals are lost: $(cat "$game/GlobalSave.xml" 2>&1)"
[ -z "$(find "$game" -name '*.tmp')" ] || e2e_fail "temporary files left: $(ls -A "$game")"
echo "PASS: a file size limit fails a quick save as a full disk does, and the play ends normally"
