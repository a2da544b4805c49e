// What the reader comforts cost a frame, in the demo game (every comfort on: smooth text with a
// shadow, text at 150 characters a second, the click marker), started by the scripted player
// in a copy of the game. A frame while characters appear is one whole pass of the main loop
// (the scenario task moves the cut on by one character, the tail composes the changed text,
// the expose it posted is shown), beside the full composition of the same picture, layers and
// text redrawn from scratch. When the demo's first message has appeared whole it is revealed
// again from its start, as a new message would be.
#include <SDL/SDL.h>
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdlib>
#include <string>

#include "core/engine_clock.h"
#include "core/engine_context.h"
#include "core/program.h"
#include "play/play_driver.h"
#include "player/reader_comforts.h"
#include "player/scenario_task.h"
#include "presentation/layer_manager.h"
#include "support/files.h"

namespace {

// One character at 150 a second is due every 6.7 ms.
constexpr uint32_t kFrameMilliseconds = 7;

void noWait(int) {}

// The demo, started once for every benchmark and shown up to its first message.
PlayDriver* demo() {
  static PlayDriver* play = []() -> PlayDriver* {
    setenv("SDL_VIDEODRIVER", "dummy", 0);
    setenv("SDL_AUDIODRIVER", "dummy", 0);
    if (!workInDemoCopy("tirnel-comfort-bench")) return nullptr;
    auto* driver = new PlayDriver();
    if (!driver->start() || !driver->scenario() || !readerComforts(driver->scenario()))
      return nullptr;
    driver->wait(3000);
    setIdleWaitFunction(noWait);
    return driver;
  }();
  return play;
}

LayerManager* manager() { return static_cast<LayerManager*>(engineGet(EngineSlotLayerManager)); }

void BM_ComposeFull(benchmark::State& state) {
  if (!demo()) return state.SkipWithError("the demo does not start");
  for (auto _ : state) {
    manager()->redrawAll = 1;
    benchmark::DoNotOptimize(composeFrame(manager()));
  }
}
BENCHMARK(BM_ComposeFull);

void BM_FrameWhileTextAppears(benchmark::State& state) {
  PlayDriver* play = demo();
  if (!play) return state.SkipWithError("the demo does not start");
  ScenarioTask* data = play->scenario();
  long restarts = 0;
  for (auto _ : state) {
    if (readerComforts(data)->pace.revealed < 0) {
      noteMessageShown(data, -1);
      ++restarts;
    }
    advanceFakeTicks(kFrameMilliseconds);
    benchmark::DoNotOptimize(mainLoopStep());
  }
  state.counters["restarts"] = static_cast<double>(restarts);
}
BENCHMARK(BM_FrameWhileTextAppears);

// A pass with the message whole and nothing due: what the loop costs when it has no work.
void BM_PassWithNothingToDo(benchmark::State& state) {
  PlayDriver* play = demo();
  if (!play) return state.SkipWithError("the demo does not start");
  ScenarioTask* data = play->scenario();
  while (readerComforts(data)->pace.revealed >= 0) {
    advanceFakeTicks(kFrameMilliseconds);
    mainLoopStep();
  }
  for (auto _ : state) benchmark::DoNotOptimize(mainLoopStep());
}
BENCHMARK(BM_PassWithNothingToDo);

}  // namespace
