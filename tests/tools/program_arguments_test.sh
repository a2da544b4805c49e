#!/usr/bin/env bash
# tirnel --version and tirnel --help print one line each and exit 0 without starting SDL (a
# sound driver that does not exist would make any start fail), while any other argument is
# ignored and the program tries to start as it always has.
# Usage: program_arguments_test.sh TIRNEL VERSION
set -uo pipefail
tirnel=$1
version=$2

work=$(mktemp -d /tmp/tirnel-arguments-XXXXXX)
trap 'rm -rf "$work"' EXIT
failures=0

# arguments | status | the one line on stdout (a prefix; empty: nothing printed)
cases=(
  "--version|0|tirnel $version"
  "--help|0|usage: tirnel"
  "--other|1|"
)
for entry in "${cases[@]}"; do
  IFS='|' read -r argument want line <<<"$entry"
  status=0
  (cd "$work" && exec env SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=nonexistent timeout 60 \
    "$tirnel" "$argument" >"$work/out" 2>"$work/err") || status=$?
  out=$(cat "$work/out")
  problem=""
  [ "$status" = "$want" ] || problem="status $status, not $want"
  if [ -n "$line" ]; then
    [ "$(wc -l <"$work/out")" = 1 ] || problem="not one line: $out"
    [ "${out#"$line"}" != "$out" ] || problem="printed: $out"
  else
    [ -z "$out" ] || problem="printed: $out"
  fi
  [ "$argument" = --version ] && [ "$out" != "tirnel $version" ] && problem="printed: $out"
  if [ -n "$problem" ]; then
    echo "FAIL: tirnel $argument: $problem" >&2
    failures=$((failures + 1))
  else
    echo "ok: tirnel $argument: status $status${out:+, $out}"
  fi
done
[ "$failures" = 0 ] || exit 1
echo "PASS: --version and --help answer at once, other arguments are ignored"
