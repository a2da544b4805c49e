// The cost of one scheduler frame while nothing happens: the head has started (and found no
// scenario), the tail presents, and there is no layer manager, so the frame is the walk of the
// task list and two calls. Its reference is the other half of every pass of the main loop,
// one poll of an empty SDL event queue.
#include <SDL/SDL.h>
#include <benchmark/benchmark.h>

#include "core/engine_context.h"
#include "core/scheduler.h"
#include "presentation/layer_manager.h"

namespace {

void BM_IdleFrame(benchmark::State& state) {
  initScheduler();
  // Without a window there is no layer manager; should one exist all the same, it goes.
  destroyLayerManager(static_cast<LayerManager*>(engineGet(EngineSlotLayerManager)));
  engineSet(nullptr, EngineSlotLayerManager);
  runFrame();  // the head's and the tail's first frames
  for (auto _ : state) runFrame();
  endAllTasks();
}
BENCHMARK(BM_IdleFrame);

// Reference: one poll of the empty event queue, as the main loop does before each frame.
void BM_PollEmptyQueueReference(benchmark::State& state) {
  if (SDL_Init(SDL_INIT_VIDEO) != 0 || !SDL_SetVideoMode(640, 480, 0, 0)) {
    state.SkipWithError("no video");
    return;
  }
  SDL_Event event;
  for (auto _ : state) benchmark::DoNotOptimize(SDL_PollEvent(&event));
  SDL_Quit();
}
BENCHMARK(BM_PollEmptyQueueReference);

}  // namespace
