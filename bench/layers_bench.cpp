// Creating many layers as a game's start does (createLayer, then setUpdateFromPriority with the
// definition's value), for 10,000 and 100,000 layers in three orders of priority: rising as
// layer tables are usually written, falling, and scattered; either without any layer that
// redraws from a priority below its own, or with every tenth one doing so. The reference is a
// stable sort of the same priorities, what ordering that many layers has to cost at least.
#include <SDL/SDL.h>
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdlib>
#include <vector>

#include "presentation/layer_manager.h"

namespace {

enum Order { Rising = 0, Falling = 1, Scattered = 2 };

// The priorities and updateFromPriority values of a layer table of n entries: with links,
// every tenth layer redraws from a priority a little below its own; the rest from none (-1).
struct Table {
  std::vector<int> priority;
  std::vector<int> updateFrom;
};

Table tableOf(int n, Order order, bool links) {
  Table table;
  unsigned seed = 2024;
  for (int i = 0; i < n; ++i) {
    int p = 0;
    if (order == Rising) p = static_cast<int>(static_cast<long long>(i) * 255 / n);
    if (order == Falling) p = 254 - static_cast<int>(static_cast<long long>(i) * 255 / n);
    if (order == Scattered) {
      seed = seed * 1103515245 + 12345;
      p = static_cast<int>((seed >> 16) % 255);
    }
    table.priority.push_back(p);
    table.updateFrom.push_back(links && i % 10 == 0 ? std::max(0, p - 3) : -1);
  }
  return table;
}

bool displayReady() {
  static bool ready = [] {
    setenv("SDL_VIDEODRIVER", "dummy", 0);
    return SDL_Init(SDL_INIT_VIDEO) == 0 &&
           SDL_SetVideoMode(kScreenWidth, kScreenHeight, 0, 0) != nullptr;
  }();
  return ready;
}

void BM_CreateLayers(benchmark::State& state) {
  if (!displayReady()) {
    state.SkipWithError("no display");
    return;
  }
  int n = static_cast<int>(state.range(0));
  Table table = tableOf(n, static_cast<Order>(state.range(1)), state.range(2) != 0);
  for (auto _ : state) {
    state.PauseTiming();
    LayerManager* manager = createLayerManager();
    state.ResumeTiming();
    for (int i = 0; i < n; ++i) {
      Layer* layer = createLayer(manager, false, false, 0, 0, 640, 480, table.priority[i]);
      if (layer) setUpdateFromPriority(manager, layer, table.updateFrom[i]);
    }
    state.PauseTiming();
    destroyLayerManager(manager);
    state.ResumeTiming();
  }
  state.SetItemsProcessed(state.iterations() * n);
}
BENCHMARK(BM_CreateLayers)
    ->ArgNames({"layers", "order", "links"})
    ->ArgsProduct({{10000, 100000}, {Rising, Falling, Scattered}, {0, 1}})
    ->Unit(benchmark::kMillisecond);

void BM_StableSortReference(benchmark::State& state) {
  int n = static_cast<int>(state.range(0));
  Table table = tableOf(n, static_cast<Order>(state.range(1)), false);
  for (auto _ : state) {
    std::vector<int> sorted = table.priority;
    std::stable_sort(sorted.begin(), sorted.end());
    benchmark::DoNotOptimize(sorted.data());
  }
  state.SetItemsProcessed(state.iterations() * n);
}
BENCHMARK(BM_StableSortReference)
    ->ArgNames({"layers", "order"})
    ->ArgsProduct({{10000, 100000}, {Rising, Falling, Scattered}})
    ->Unit(benchmark::kMillisecond);

}  // namespace
