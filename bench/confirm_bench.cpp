// What the confirm comfort's question costs, in a small game of one full-screen picture and a
// message, started by the scripted player: a close request asks (the pass lays the question out,
// dims the picture and composes it), and Escape answers no (the pass takes the boxes away and
// draws the whole picture again). Beside them the full composition of the same screen, layers
// and text redrawn from scratch, which every question must cost about as much as, since a
// dimmed picture is drawn whole.
#include <SDL/SDL.h>
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "core/engine_context.h"
#include "core/loop_sleep.h"
#include "core/program.h"
#include "play/play_driver.h"
#include "player/reader_comforts.h"
#include "player/scenario_task.h"
#include "presentation/layer_manager.h"

namespace {

namespace fs = std::filesystem;

fs::path gameFolder;
void removeGame() {
  std::error_code error;
  if (!gameFolder.empty()) fs::remove_all(gameFolder, error);
}

void write(const fs::path& path, const std::string& bytes) {
  fs::create_directories(path.parent_path());
  std::ofstream(path, std::ios::binary) << bytes;
}

// A 640x480 24-bit BMP of one colour.
std::string solidBmp() {
  const int width = 640, height = 480, row = width * 3, size = 54 + row * height;
  std::string bmp(static_cast<size_t>(size), '\0');
  auto put = [&bmp](int at, int value, int bytes) {
    for (int i = 0; i < bytes; ++i)
      bmp[static_cast<size_t>(at + i)] = static_cast<char>(value >> (8 * i));
  };
  bmp[0] = 'B';
  bmp[1] = 'M';
  put(2, size, 4);
  put(10, 54, 4);
  put(14, 40, 4);
  put(18, width, 4);
  put(22, height, 4);
  put(26, 1, 2);
  put(28, 24, 2);
  for (int i = 54; i < size; i += 3) bmp[static_cast<size_t>(i + 2)] = static_cast<char>(200);
  return bmp;
}

void noWait(int) {}

PlayDriver* game() {
  static PlayDriver* play = []() -> PlayDriver* {
    setenv("SDL_VIDEODRIVER", "dummy", 0);
    setenv("SDL_AUDIODRIVER", "dummy", 0);
    char pattern[] = "/tmp/tirnel-confirm-bench-XXXXXX";
    if (!mkdtemp(pattern) || chdir(pattern) != 0) return nullptr;
    gameFolder = pattern;
    std::atexit(removeGame);
    write("ta/Layers.xml",
          "<LayerList><Layer><name>bg</name><priority>0</priority><x>0</x><y>0</y>"
          "<width>640</width><height>480</height></Layer></LayerList>");
    write("ta/Settings.xml", "<Settings><Comforts><confirm/></Comforts></Settings>");
    write("ta/start", "#bg red.bmp\n@A message under the question, long enough to fill a line.\n");
    write("ga/red.bmp", solidBmp());
    auto* driver = new PlayDriver();
    if (!driver->start() || !driver->scenario() || !readerComforts(driver->scenario())) {
      return nullptr;
    }
    driver->frames(3);
    setIdleWaitFunction(noWait);
    return driver;
  }();
  return play;
}

LayerManager* manager() { return static_cast<LayerManager*>(engineGet(EngineSlotLayerManager)); }

void BM_ComposeFullReference(benchmark::State& state) {
  if (!game()) return state.SkipWithError("the game does not start");
  for (auto _ : state) {
    manager()->redrawAll = 1;
    benchmark::DoNotOptimize(composeFrame(manager()));
  }
}
BENCHMARK(BM_ComposeFullReference);

// One pass that asks and one that answers no, each with its composition and presentation.
void BM_AskToQuitAndAnswerNo(benchmark::State& state) {
  PlayDriver* play = game();
  if (!play) return state.SkipWithError("the game does not start");
  for (auto _ : state) {
    play->close();
    play->press(SDLK_ESCAPE);
  }
  if (play->scenarioState() != stateWaitReader) state.SkipWithError("the question stayed open");
}
BENCHMARK(BM_AskToQuitAndAnswerNo);

}  // namespace
