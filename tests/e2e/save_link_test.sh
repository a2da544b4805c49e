#!/usr/bin/env bash
# A game that ships its saves as links out of the working folder writes nothing there: with
# GlobalSave.xml a link to a file outside (by its absolute name) and ReadSet.xml a dangling
# link to "../outside", a play closed with Alt+F4 ends with status 0, the file outside keeps
# its bytes and its modification time, nothing is made outside, both links stay, and with
# TIRNEL_LOG each refused save is named.
# Usage: save_link_test.sh TIRNEL
set -uo pipefail
. "$(dirname "$0")/lib.sh"
tirnel=$(realpath "$1")

e2e_start_x
game=$E2E_WORK/game
outside=$E2E_WORK/outside
e2e_counting_game "$game" "<skip/>"
mkdir "$outside"
printf 'export PATH=/usr/bin\n' >"$outside/profile"
touch -d '2001-09-09 01:46:40' "$outside/profile"
sentinel_before=$(stat -c '%Y.%y %s' "$outside/profile"; md5sum <"$outside/profile")
ln -s "$outside/profile" "$game/GlobalSave.xml"
ln -s ../outside/made.xml "$game/ReadSet.xml"

TIRNEL_LOG=1 e2e_start "$game" "$tirnel"
e2e_wait_window
e2e_read_to_the_count
e2e_until_exit e2e_key alt+F4
[ "$E2E_STATUS" = 0 ] || e2e_fail "exit status $E2E_STATUS after Alt+F4: $(cat "$E2E_WORK/stderr")"

sentinel_after=$(stat -c '%Y.%y %s' "$outside/profile"; md5sum <"$outside/profile")
[ "$sentinel_after" = "$sentinel_before" ] ||
  e2e_fail "the file outside changed: $sentinel_before -> $sentinel_after: $(cat "$outside/profile")"
[ "$(ls -A "$outside")" = profile ] || e2e_fail "made outside: $(ls -A "$outside")"
[ "$(readlink "$game/GlobalSave.xml")" = "$outside/profile" ] || e2e_fail "GlobalSave.xml changed"
[ "$(readlink "$game/ReadSet.xml")" = ../outside/made.xml ] || e2e_fail "ReadSet.xml changed"
for save in GlobalSave.xml ReadSet.xml; do
  grep -q "tirnel: $save: error P701: .*leads out of the working folder" "$E2E_WORK/stderr" ||
    e2e_fail "the refused $save is not told: $(cat "$E2E_WORK/stderr")"
done
[ -z "$(find "$E2E_WORK" -name '*.tmp')" ] || e2e_fail "temporary files left"
echo "PASS: saves that link out of the folder write nothing outside, and the play ends normally"
