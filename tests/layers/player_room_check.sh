#!/usr/bin/env bash
# Fails when the player's room loses its shape: the scenario task names no comfort (it reaches
# them only through the hooks they register), only the comforts' own unit and the engine's
# wiring include the comforts' header, and no unit keeps its own copy of the task's accessors.
# Run with the source folder (src); with --self-test it also proves that it catches each kind
# of fault planted in a copy.
# Usage: player_room_check.sh SRC [--self-test]
set -uo pipefail

# Prints every fault; exit status 1 when there is one.
check() {
  local player=$1/player found=0 file
  for file in "$player"/scenario_task.h "$player"/scenario_task.cpp; do
    if grep -qi comfort "$file"; then
      echo "${file#"$1"/} names a comfort: $(grep -ni comfort "$file" | head -1)"
      found=1
    fi
  done
  for file in "$player"/*.h "$player"/*.cpp; do
    case $(basename "$file") in reader_comforts.cpp | engine_wiring.cpp) continue ;; esac
    if grep -q '^#include "player/reader_comforts.h"' "$file"; then
      echo "${file#"$1"/} includes the comforts' header, which only their unit and the wiring use"
      found=1
    fi
  done
  for file in "$player"/*.cpp; do
    [ "$(basename "$file")" = scenario_task.cpp ] && continue
    if grep -qE '^(ScenarioTask|LayerManager)\* *(taskData|layerManager)\(' "$file"; then
      echo "${file#"$1"/} keeps its own copy of the scenario task's accessors"
      found=1
    fi
  done
  return $found
}

# Plants one line in a copy of the source folder and fails when the check does not see it.
expect_caught() {
  local src=$1 target=$2 line=$3 planted
  planted=$(mktemp -d)
  cp -r "$src/." "$planted/"
  echo "$line" >>"$planted/$target"
  if check "$planted" >/dev/null; then
    echo "the check missed \"$line\" planted in $target"
    rm -rf "$planted"
    return 1
  fi
  rm -rf "$planted"
}

src=$1
check "$src" || exit 1
if [ "${2:-}" = --self-test ]; then
  expect_caught "$src" player/scenario_task.cpp '#include "player/reader_comforts.h"' || exit 1
  expect_caught "$src" player/scenario_task.h 'bool comfortsSkipping();' || exit 1
  expect_caught "$src" player/backlog_view.cpp '#include "player/reader_comforts.h"' || exit 1
  expect_caught "$src" player/system_menu.cpp \
    'ScenarioTask* taskData(Task* task) { return nullptr; }' || exit 1
fi
echo "the scenario task names no comfort, and the player's units share its accessors"
