#!/usr/bin/env bash
# A program that cannot start says why only when asked: with no sound device it ends with
# exit status 1 and prints nothing, and with TIRNEL_LOG=1 it prints exactly one line, naming
# the audio step and quoting SDL's reason. SDL's dummy video driver stands in for a display,
# so no X server is needed.
# Usage: startup_log_test.sh TIRNEL
set -uo pipefail
. "$(dirname "$0")/lib.sh"
tirnel=$(realpath "$1")

work=$(mktemp -d /tmp/tirnel-log-XXXXXX)
trap 'rm -rf "$work"' EXIT
mkdir "$work/game"

# run [VARIABLE=VALUE...]: runs the program without a sound device; sets status, out and err.
run() {
  status=0
  (cd "$work/game" && exec env -u TIRNEL_LOG "$@" SDL_VIDEODRIVER=dummy \
    SDL_AUDIODRIVER=nonexistent timeout 60 "$tirnel" >"$work/out" 2>"$work/err") || status=$?
  out=$(cat "$work/out")
  err=$(cat "$work/err")
}

run
[ "$status" = 1 ] || e2e_fail "exit status $status without a sound device"
[ -z "$out$err" ] || e2e_fail "printed without TIRNEL_LOG: $out$err"
echo "ok: silent by default, exit status 1"

run TIRNEL_LOG=1
[ "$status" = 1 ] || e2e_fail "exit status $status with TIRNEL_LOG=1"
[ -z "$out" ] || e2e_fail "printed to stdout: $out"
[ "$(wc -l <"$work/err")" = 1 ] || e2e_fail "not one line on stderr: $err"
case "$err" in
  "tirnel: cannot open the audio device: "?*) ;;
  *) e2e_fail "the line does not name the audio step with a reason: $err" ;;
esac
echo "ok: TIRNEL_LOG=1 says: $err"
echo "PASS: the reason for a failed start is printed only when asked for"
