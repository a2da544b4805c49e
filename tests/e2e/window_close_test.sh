#!/usr/bin/env bash
# Closing the window the way a window manager's close button does, with WM_DELETE_WINDOW
# (there is no window manager under Xvfb, so send_close sends it), and ending the session
# with SIGTERM: both end the program normally with exit status 0.
# Usage: window_close_test.sh TIRNEL [SEND_CLOSE]
set -euo pipefail
. "$(dirname "$0")/lib.sh"
tirnel=$(realpath "$1")
send_close=${2:-}

e2e_start_x
mkdir "$E2E_WORK/game"

e2e_start "$E2E_WORK/game" "$tirnel"
e2e_wait_window
kill -TERM "$E2E_PID"
e2e_wait_exit
[ "$E2E_STATUS" = 0 ] || e2e_fail "exit status $E2E_STATUS after SIGTERM"

[ -n "$send_close" ] && [ -x "$send_close" ] ||
  e2e_skip "SIGTERM passed; the close-button check needs send_close, built with the X11 headers (libx11-dev)"
e2e_start "$E2E_WORK/game" "$tirnel"
e2e_wait_window
e2e_until_exit "$send_close" "$E2E_WINDOW"
[ "$E2E_STATUS" = 0 ] || e2e_fail "exit status $E2E_STATUS after the close request"
echo "PASS: the close request and SIGTERM end the program with status 0"
