// What rollback costs in the demo game with rollback switched on beside its own comforts,
// started by the scripted player in a copy of the game and read on (the first choice taken at
// every list) until a hundred stops are kept. A step back or forward loads a stop held in
// memory and runs its block; beside it, in the same run, a plain load of the same two states
// from their slot files, run the same way. Keeping the stop reached is measured beside a plain
// save of it into a slot file. The memory of the hundred stops kept is reported as the bytes of
// their saves and as the heap blocks that hold them (the record that holds them adds its fixed
// size).
#include <SDL/SDL.h>
#include <benchmark/benchmark.h>
#include <malloc.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

#include "core/loop_sleep.h"
#include "core/scheduler.h"
#include "persistence/local_save.h"
#include "play/play_driver.h"
#include "player/reader_comforts.h"
#include "player/rollback.h"
#include "player/scenario_task.h"
#include "support/files.h"

namespace {

void noWait(int) {}

// Switches rollback on in the copy's settings, beside the demo's own comforts.
bool switchRollbackOn() {
  std::ifstream in("ta/Settings.xml");
  std::stringstream text;
  text << in.rdbuf();
  std::string settings = text.str();
  size_t end = settings.find("</Comforts>");
  if (end == std::string::npos) return false;
  settings.insert(end, "<rollback/>");
  std::ofstream("ta/Settings.xml", std::ios::trunc) << settings;
  return true;
}

// Reads on, taking the first choice at every list, until the stops are all kept.
void readHundredStops(PlayDriver* play) {
  Rollback* rollback = &readerComforts(play->scenario())->rollback;
  for (int i = 0; i < 5000 && rollback->count < kRollbackStops && play->running(); ++i) {
    if (play->scenarioState() == stateChoice) {
      play->press(SDLK_DOWN);
      play->press(SDLK_RETURN);
    } else if (play->scenarioState() == stateWaitReader) {
      play->press(SDLK_SPACE);
    } else {
      play->wait(100);  // a crossfade runs
    }
  }
}

// The demo, started once for every benchmark and read on to its hundredth stop.
PlayDriver* demo() {
  static PlayDriver* play = []() -> PlayDriver* {
    setenv("SDL_VIDEODRIVER", "dummy", 0);
    setenv("SDL_AUDIODRIVER", "dummy", 0);
    if (!workInDemoCopy("tirnel-rollback-bench")) return nullptr;
    if (!switchRollbackOn()) return nullptr;
    auto* driver = new PlayDriver();
    if (!driver->start() || !driver->scenario() || !readerComforts(driver->scenario())) {
      return nullptr;
    }
    readHundredStops(driver);
    setIdleWaitFunction(noWait);
    return driver;
  }();
  return play;
}

// The scenario's task, found in the scheduler by its record.
Task* scenarioTaskOf(PlayDriver* play) {
  for (Task* task = scheduler()->head; task; task = task->next) {
    if (task->userData == play->scenario()) return task;
  }
  return nullptr;
}

Rollback* rollbackOf(PlayDriver* play) { return &readerComforts(play->scenario())->rollback; }

// Measured first, before the keeping below fills the ring with copies of one stop.
// The hundred stops of the demo as read on, and the bytes they hold.
void BM_RollbackMemory(benchmark::State& state) {
  PlayDriver* play = demo();
  if (!play) return state.SkipWithError("the demo does not start");
  Rollback* rollback = rollbackOf(play);
  for (auto _ : state) benchmark::DoNotOptimize(rollback->count);
  long bytes = 0;
  long heap = 0;
  long largest = 0;
  for (int i = 0; i < rollback->count; ++i) {
    const RollbackStop& stop = rollback->stops[(rollback->first + i) % kRollbackStops];
    bytes += stop.size;
    heap += static_cast<long>(malloc_usable_size(stop.bytes));
    largest = std::max<long>(largest, stop.size);
  }
  state.counters["stops"] = rollback->count;
  state.counters["bytes"] = static_cast<double>(bytes);
  state.counters["heap"] = static_cast<double>(heap);
  state.counters["largest"] = static_cast<double>(largest);
  state.counters["record"] = static_cast<double>(sizeof(Rollback));
}
BENCHMARK(BM_RollbackMemory)->Iterations(1);

void BM_RollbackStep(benchmark::State& state) {
  PlayDriver* play = demo();
  Task* task = play ? scenarioTaskOf(play) : nullptr;
  if (!task) return state.SkipWithError("the demo does not start");
  Rollback* rollback = rollbackOf(play);
  bool back = true;
  for (auto _ : state) {
    if (back) {
      stepBack(rollback, task);
    } else {
      stepForward(rollback, task);
    }
    back = !back;
  }
  state.counters["stops"] = rollback->count;
}
BENCHMARK(BM_RollbackStep)->Unit(benchmark::kMicrosecond);

// The same two states, saved into two slots and loaded in turn as the menu's load does.
void BM_RollbackStepReference(benchmark::State& state) {
  PlayDriver* play = demo();
  Task* task = play ? scenarioTaskOf(play) : nullptr;
  if (!task) return state.SkipWithError("the demo does not start");
  ScenarioTask* data = play->scenario();
  Rollback* rollback = rollbackOf(play);
  stepBack(rollback, task);
  (void)saveLocalSave(data->script, 0);
  stepForward(rollback, task);
  (void)saveLocalSave(data->script, 1);
  int slot = 0;
  for (auto _ : state) {
    (void)loadLocalSave(data->script, slot);
    setTaskFrame(task, runLoadedBlock(data));
    slot = 1 - slot;
  }
}
BENCHMARK(BM_RollbackStepReference)->Unit(benchmark::kMicrosecond);

// Keeping the stop shown, as each stop reached is kept (the oldest then goes).
void BM_RollbackKeep(benchmark::State& state) {
  PlayDriver* play = demo();
  if (!play) return state.SkipWithError("the demo does not start");
  ScenarioTask* data = play->scenario();
  Rollback* rollback = rollbackOf(play);
  for (auto _ : state) {
    rollbackStopShown(rollback);
    keepStopShown(rollback, data);
  }
}
BENCHMARK(BM_RollbackKeep)->Unit(benchmark::kMicrosecond);

void BM_RollbackKeepReference(benchmark::State& state) {
  PlayDriver* play = demo();
  if (!play) return state.SkipWithError("the demo does not start");
  ScenarioTask* data = play->scenario();
  for (auto _ : state) benchmark::DoNotOptimize(saveLocalSave(data->script, 2));
}
BENCHMARK(BM_RollbackKeepReference)->Unit(benchmark::kMicrosecond);

}  // namespace
