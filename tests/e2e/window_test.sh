#!/usr/bin/env bash
# The window as a person meets it: started in an empty folder, the program opens one 640x480
# window captioned " - Tirnel", prints nothing, and Alt+F4 ends it with exit status 0.
# Usage: window_test.sh TIRNEL
set -euo pipefail
. "$(dirname "$0")/lib.sh"
tirnel=$(realpath "$1")

e2e_start_x
mkdir "$E2E_WORK/game"
e2e_start "$E2E_WORK/game" "$tirnel"
e2e_wait_window

# The window can be visible a moment before its caption is set, so the caption is waited for.
e2e_wait 15 "the caption ' - Tirnel'" e2e_caption_is " - Tirnel"
eval "$(xdotool getwindowgeometry --shell "$E2E_WINDOW")"
[ "$WIDTH" = 640 ] && [ "$HEIGHT" = 480 ] || e2e_fail "window is ${WIDTH}x$HEIGHT"
windows=$({ xdotool search --onlyvisible --pid "$E2E_PID" 2>/dev/null || true; } | wc -l)
[ "$windows" = 1 ] || e2e_fail "$windows visible windows"

e2e_until_exit e2e_key alt+F4
[ "$E2E_STATUS" = 0 ] || e2e_fail "exit status $E2E_STATUS after Alt+F4: $(cat "$E2E_WORK/stderr")"
[ ! -s "$E2E_WORK/stdout" ] || e2e_fail "printed: $(cat "$E2E_WORK/stdout")"
[ -z "$(ls -A "$E2E_WORK/game")" ] || e2e_fail "wrote into the empty folder: $(ls "$E2E_WORK/game")"
echo "PASS: 640x480 window ' - Tirnel', Alt+F4 ends it with status 0"
