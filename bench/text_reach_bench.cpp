// What a text box costs for a text or a list far longer than a box shows, beside the same
// operation for one screen of it, measured in the same run: setText of a message of 4 MB
// against a message of one screen, and a choice list of 200,000 lines (clearTextBox, then one
// addLine per choice) against one of 20. Each reports the lines the box keeps and the bytes of
// their surfaces; the peak memory of one benchmark is read from outside, with
// `/usr/bin/time -v text_reach_bench --benchmark_filter=<name>`.
#include <SDL/SDL.h>
#include <SDL/SDL_ttf.h>
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "presentation/layer_manager.h"
#include "presentation/text_box.h"

namespace {

bool videoReady() {
  static bool ready = [] {
    setenv("SDL_VIDEODRIVER", "dummy", 0);
    if (SDL_Init(SDL_INIT_VIDEO) != 0) return false;
    return SDL_SetVideoMode(kScreenWidth, kScreenHeight, 0, 0) && TTF_Init() == 0;
  }();
  return ready;
}

// Words of a novel's prose, wrapped by the box: about 70 characters a line at 600 pixels.
std::string messageOf(size_t bytes) {
  const std::string words = "The rain had not stopped since morning, and she waited still. ";
  std::string text;
  while (text.size() < bytes) text += words;
  text.resize(bytes);
  return text;
}

std::vector<std::string> choicesOf(int count) {
  std::vector<std::string> choices;
  for (int i = 0; i < count; ++i) choices.push_back("Go to the room " + std::to_string(i));
  return choices;
}

void report(benchmark::State& state, const TextBox* box) {
  long bytes = 0;
  for (int i = 0; i < box->lineCount; ++i) bytes += long{box->lines[i]->pitch} * box->lines[i]->h;
  state.counters["linesKept"] = box->lineCount;
  state.counters["surfaceBytes"] = static_cast<double>(bytes);
}

// The message box of the scenario task, as a full-screen box shows a text.
void runSetText(benchmark::State& state, size_t bytes) {
  if (!videoReady()) return state.SkipWithError("no video");
  LayerManager* manager = createLayerManager();
  if (!manager || !manager->font) return state.SkipWithError("no font");
  TextBox* box = createTextBox(manager, 20, 20, 600, 440);
  std::string text = messageOf(bytes);
  for (auto _ : state) setText(manager, box, text.c_str());
  report(state, box);
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(bytes));
  destroyLayerManager(manager);
}

void runChoices(benchmark::State& state, int count) {
  if (!videoReady()) return state.SkipWithError("no video");
  LayerManager* manager = createLayerManager();
  if (!manager || !manager->font) return state.SkipWithError("no font");
  TextBox* box = createTextBox(manager, 0, 0, 640, 480);
  std::vector<std::string> choices = choicesOf(count);
  for (auto _ : state) {
    clearTextBox(manager, box);
    for (const std::string& choice : choices) addLine(manager, box, choice.c_str());
  }
  report(state, box);
  destroyLayerManager(manager);
}

void BM_SetTextOneScreenReference(benchmark::State& state) { runSetText(state, 1400); }
BENCHMARK(BM_SetTextOneScreenReference)->Unit(benchmark::kMillisecond);

void BM_SetText4MB(benchmark::State& state) { runSetText(state, 4 << 20); }
BENCHMARK(BM_SetText4MB)->Unit(benchmark::kMillisecond);

void BM_ChoicesOneScreenReference(benchmark::State& state) { runChoices(state, 20); }
BENCHMARK(BM_ChoicesOneScreenReference)->Unit(benchmark::kMillisecond);

void BM_Choices200000(benchmark::State& state) { runChoices(state, 200000); }
BENCHMARK(BM_Choices200000)->Unit(benchmark::kMillisecond);

}  // namespace
