// The frame that holds a command block of 10,000 picture entries for one layer, as a circle of
// jumps leaves it, beside the frame of a block of one entry, the reference: the block carried
// out and the frame composed. The program answers nothing meanwhile, not even the window's
// close button, so the frame must stay under 100 ms however many entries the block holds. The
// entries name full-screen pictures in turn, from one, two or a hundred names; decodes is how
// many pictures a frame decoded.
#include <SDL/SDL.h>
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "core/engine_context.h"
#include "play/play_driver.h"
#include "play/png_writer.h"
#include "player/command_block.h"
#include "player/scenario_task.h"
#include "presentation/image_source.h"
#include "presentation/layer_manager.h"
#include "script/containers.h"
#include "script/execution.h"
#include "script/script_context.h"
#include "support/files.h"

namespace {

namespace fs = std::filesystem;

std::string pictureName(int i) { return "p" + std::to_string(i) + ".png"; }

// A full-screen picture with a pattern of its own, so that decoding it costs what a
// background does.
std::string patternPng(int i) {
  return encodePng(640, 480, [i](int x, int y) {
    return PngColour{static_cast<uint8_t>((x ^ y) + i), static_cast<uint8_t>(x * 3 + i * 7),
                     static_cast<uint8_t>(y + x / 8)};
  });
}

// A working folder with a game of one full-screen layer and the pictures.
fs::path enterGame(int names) {
  char pattern[] = "/tmp/tirnel-picture-block-bench-XXXXXX";
  if (!mkdtemp(pattern) || chdir(pattern) != 0) std::abort();
  writeFile("ta/Layers.xml",
            "<LayerList><Layer><name>bg</name><priority>0</priority><x>0</x><y>0</y>"
            "<width>640</width><height>480</height></Layer></LayerList>");
  writeFile("ta/start", "@Waiting.\n");
  for (int i = 0; i < names; ++i) writeFile("ga/" + pictureName(i), patternPng(i));
  return fs::current_path();
}

void leaveGame(const fs::path& folder) {
  std::error_code ignored;
  fs::current_path("/tmp", ignored);
  fs::remove_all(folder, ignored);
}

void fillBlock(ScriptContext* script, const std::vector<std::string>& names, int entries) {
  stringListClear(script->blockNames);
  stringListClear(script->blockArguments);
  for (int i = 0; i < entries; ++i) {
    appendBlockCommand(script, "bg", names[static_cast<size_t>(i) % names.size()].c_str());
  }
}

void BM_FrameOfAPictureBlock(benchmark::State& state) {
  const int entries = static_cast<int>(state.range(0));
  const int names = static_cast<int>(state.range(1));
  setenv("SDL_VIDEODRIVER", "dummy", 0);
  setenv("SDL_AUDIODRIVER", "dummy", 0);
  fs::path folder = enterGame(names);
  std::vector<std::string> pictures;
  for (int i = 0; i < names; ++i) pictures.push_back(pictureName(i));
  long decodes = 0;
  {
    PlayDriver play;
    ScenarioTask* data = play.start() ? play.scenario() : nullptr;
    auto* manager = static_cast<LayerManager*>(engineGet(EngineSlotLayerManager));
    if (!data || !manager) {
      state.SkipWithError("the game did not start");
    } else {
      for (auto _ : state) {
        state.PauseTiming();
        fillBlock(data->script, pictures, entries);
        long before = decodedPictureCount();
        state.ResumeTiming();
        benchmark::DoNotOptimize(runCommandBlock(data));
        benchmark::DoNotOptimize(composeFrame(manager));
        state.PauseTiming();
        decodes += decodedPictureCount() - before;
        state.ResumeTiming();
      }
    }
  }
  state.counters["decodes"] =
      benchmark::Counter(static_cast<double>(decodes), benchmark::Counter::kAvgIterations);
  leaveGame(folder);
}
// The first row is the reference: a block of one entry.
BENCHMARK(BM_FrameOfAPictureBlock)
    ->ArgNames({"entries", "names"})
    ->Args({1, 1})
    ->Args({10000, 1})
    ->Args({10000, 2})
    ->Args({10000, 100})
    ->Unit(benchmark::kMillisecond);

}  // namespace
