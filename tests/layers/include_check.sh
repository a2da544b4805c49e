#!/usr/bin/env bash
# Fails when a source file of a lower layer includes a header of a higher one. The layers,
# from the bottom: core, resources, script, then presentation and persistence side by side
# (neither may include the other), then player. Run with the source folder (src); with
# --self-test it also proves that it catches a planted upward include.
# Usage: include_check.sh SRC [--self-test]
set -uo pipefail

rank() {
  case $1 in
    core) echo 0 ;; resources) echo 1 ;; script) echo 2 ;;
    presentation | persistence) echo 3 ;; player) echo 4 ;; *) echo -1 ;;
  esac
}

# Prints every include that points up or sideways; exit status 1 when there is one.
check() {
  local src=$1 found=0 file layer included
  for file in "$src"/*/*.h "$src"/*/*.cpp; do
    [ -e "$file" ] || continue
    layer=$(basename "$(dirname "$file")")
    [ "$(rank "$layer")" -ge 0 ] || continue
    while read -r included; do
      [ "$included" = "$layer" ] && continue
      if [ "$(rank "$included")" -ge "$(rank "$layer")" ]; then
        echo "${file#"$src"/} includes a header of $included, which is not below $layer"
        found=1
      fi
    done < <(sed -nE 's|^#include "([a-z]+)/[a-z_]+\.h".*|\1|p' "$file" | sort -u)
  done
  return $found
}

src=$1
check "$src" || exit 1
if [ "${2:-}" = --self-test ]; then
  planted=$(mktemp -d)
  trap 'rm -rf "$planted"' EXIT
  cp -r "$src/." "$planted/"
  echo '#include "player/scenario_task.h"' >>"$planted/core/scheduler.cpp"
  if check "$planted" >/dev/null; then
    echo "the check missed an include of player/scenario_task.h planted in core/scheduler.cpp"
    exit 1
  fi
fi
echo "every layer includes only the layers below it"
# The player's own room keeps its shape as well.
bash "$(dirname "$0")/player_room_check.sh" "$src" ${2:+"$2"} || exit 1
