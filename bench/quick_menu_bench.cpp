// What the quick menu costs a frame: a pass of the main loop over a message shown whole with
// nothing due (the row is shown and its words' lights checked every reading frame), and the
// full composition of that screen (the row's boxes drawn over the message box, whose lines
// stop above the row). Each figure is measured in the same game with the same comforts beside
// it, without <quickMenu/> (argument 0, the reference) and with it (argument 1).
#include <SDL/SDL.h>
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "core/engine_context.h"
#include "core/loop_sleep.h"
#include "core/main_loop.h"
#include "play/play_driver.h"
#include "presentation/layer_manager.h"
#include "support/files.h"
#include "support/images.h"

namespace {

namespace fs = std::filesystem;

void noWait(int) {}

fs::path workFolder;
void removeWorkFolder() {
  std::error_code error;
  if (!workFolder.empty()) fs::remove_all(workFolder, error);
}

// Writes the game into a fresh folder of its own, with or without the quick menu.
bool writeGame(bool quickMenu) {
  setenv("SDL_VIDEODRIVER", "dummy", 0);
  setenv("SDL_AUDIODRIVER", "dummy", 0);
  if (workFolder.empty()) {
    char pattern[] = "/tmp/tirnel-quick-menu-bench-XXXXXX";
    if (!mkdtemp(pattern) || chdir(pattern) != 0) return false;
    workFolder = pattern;
    std::atexit(removeWorkFolder);
  }
  for (const auto& entry : fs::directory_iterator(".")) fs::remove_all(entry.path());
  writeFile("ta/Layers.xml",
            "<?xml version=\"1.0\"?>\n<LayerList><Layer><name>bg</name><priority>0</priority>"
            "<x>0</x><y>0</y><width>640</width><height>480</height></Layer></LayerList>\n");
  std::string text;
  for (int i = 0; i < 30; ++i) text += "Line " + std::to_string(i) + " runs on,\n";
  writeFile("ta/start", "#bg red.bmp\n@" + text + "to the end.\n");
  writeFile("ta/Settings.xml",
            std::string("<?xml version=\"1.0\"?>\n<Settings><Comforts><rollback/><backlog/>"
                        "<skip/><auto/><quickSave/>") +
                (quickMenu ? "<quickMenu/>" : "") + "</Comforts></Settings>\n");
  writeFile("ga/red.bmp", solidBmp(640, 480, {255, 0, 0}));
  writeFile("ma/placeholder", "");
  writeFile("sa/placeholder", "");
  return true;
}

LayerManager* manager() { return static_cast<LayerManager*>(engineGet(EngineSlotLayerManager)); }

void BM_ReadingPass(benchmark::State& state) {
  PlayDriver play;
  if (!writeGame(state.range(0) != 0) || !play.start()) {
    return state.SkipWithError("the game does not start");
  }
  play.frames(4);
  setIdleWaitFunction(noWait);
  for (auto _ : state) benchmark::DoNotOptimize(mainLoopStep());
  play.quit();
}
BENCHMARK(BM_ReadingPass)->Arg(0)->Arg(1);

void BM_ComposeFull(benchmark::State& state) {
  PlayDriver play;
  if (!writeGame(state.range(0) != 0) || !play.start()) {
    return state.SkipWithError("the game does not start");
  }
  play.frames(4);
  for (auto _ : state) {
    manager()->redrawAll = 1;
    benchmark::DoNotOptimize(composeFrame(manager()));
  }
  play.quit();
}
BENCHMARK(BM_ComposeFull)->Arg(0)->Arg(1);

}  // namespace
