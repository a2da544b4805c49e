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

# Prints every include that points up or sideways; exit status 1 when there is one. A file in a
# folder of a layer's folder (core/posix/wake_signal.cpp) belongs to that layer, and so does a
# header included by such a path (core/x11/window.h).
check() {
  local src=$1 found=0 file layer included
  while read -r file; do
    layer=${file#"$src"/}
    layer=${layer%%/*}
    [ "$(rank "$layer")" -ge 0 ] || continue
    while read -r included; do
      [ "$included" = "$layer" ] && continue
      if [ "$(rank "$included")" -ge "$(rank "$layer")" ]; then
        echo "${file#"$src"/} includes a header of $included, which is not below $layer"
        found=1
      fi
    done < <(sed -nE 's|^#include "([a-z]+)/([a-z0-9_]+/)*[a-z0-9_]+\.h".*|\1|p' "$file" | sort -u)
  done < <(find "$src" -mindepth 2 -type f \( -name '*.h' -o -name '*.cpp' \) | sort)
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
  # The same in a platform folder, and through a header path with a folder of its own.
  cp -r "$src/." "$planted/"
  nested=$(find "$planted/core" -mindepth 2 -name '*.cpp' | sort | head -1)
  if [ -n "$nested" ]; then
    echo '#include "presentation/x11/planted.h"' >>"$nested"
    if check "$planted" >/dev/null; then
      echo "the check missed an include of presentation/x11/planted.h planted in ${nested#"$planted"/}"
      exit 1
    fi
  fi
fi
echo "every layer includes only the layers below it"
# The player's own room keeps its shape as well.
bash "$(dirname "$0")/player_room_check.sh" "$src" ${2:+"$2"} || exit 1
