// The checker over the demo game (its two scenario files, three documents and the 30
// pictures, pieces of music and sounds they name, all decoded), beside what the engine itself
// does with the same scenario files when it plays: reading them with the lexer alone.
#include <SDL/SDL.h>
#include <benchmark/benchmark.h>

#include <cstdlib>

#include "check_game.h"
#include "check_report.h"
#include "resources/game_archive.h"
#include "script/lexer.h"
#include "script/script_context.h"

namespace {

void startSdl() {
  static bool started = false;
  if (started) return;
  setenv("SDL_VIDEODRIVER", "dummy", 1);
  setenv("SDL_AUDIODRIVER", "dummy", 1);
  if (SDL_Init(0) != 0) std::abort();
  started = true;
}

void BM_CheckDemo(benchmark::State& state) {
  startSdl();
  for (auto _ : state) {
    CheckReport report;
    int status = checkGame(TIRNEL_DEMO_GAME, &report);
    if (status != 0) state.SkipWithError("the demo is not clean");
    benchmark::DoNotOptimize(report.findings.data());
  }
}
BENCHMARK(BM_CheckDemo)->Unit(benchmark::kMillisecond);

// The reference: the same two files read by the lexer into a prepared context.
void BM_LexDemoScenario(benchmark::State& state) {
  ScriptContext* context = prepareScript(openGameArchive(TIRNEL_DEMO_GAME "/ta"), nullptr);
  if (!context) {
    state.SkipWithError("no demo");
    return;
  }
  for (auto _ : state) {
    int failed = loadScenarioFile(context, "start") | loadScenarioFile(context, "chapter2");
    if (failed) state.SkipWithError("a scenario file did not load");
  }
  destroyScript(context);
}
BENCHMARK(BM_LexDemoScenario)->Unit(benchmark::kMillisecond);

}  // namespace
