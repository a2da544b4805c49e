// Saving with the screen of the slots on: the save of a typical game state with its picture
// beside it (the screen shrunk by the box average, encoded as PNG and written as atomically as
// the save), next to the plain save of the same state in the same run; and building a row of
// the screen (name, first message line and picture read back) next to reading the name alone,
// as the menu's plain list does.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "persistence/local_save.h"
#include "player/save_screen.h"
#include "presentation/slot_picture.h"
#include "script/script_context.h"
#include "script/text_buffer.h"

namespace {

void writeText(const std::string& path, const std::string& text) {
  FILE* file = std::fopen(path.c_str(), "wb");
  if (!file) std::abort();
  std::fwrite(text.data(), 1, text.size(), file);
  std::fclose(file);
}

// The typical game of the save benchmark, in a fresh temporary working directory, stopped at
// its first message.
ScriptContext* typicalGame() {
  static ScriptContext* context = nullptr;
  if (context) return context;
  char folder[] = "/tmp/tirnel-save-screen-bench-XXXXXX";
  if (!mkdtemp(folder) || chdir(folder) != 0) std::abort();
  if (system("mkdir -p ta") != 0) std::abort();
  std::string layers = "<LayerList>";
  const char* names[] = {"bg", "left", "center", "right", "effect"};
  for (int i = 0; i < 5; ++i) {
    layers += std::string("<Layer><name>") + names[i] + "</name><priority>" + std::to_string(i) +
              "</priority><x>0</x><y>0</y><width>640</width>" + "<height>480</height></Layer>";
  }
  writeText("ta/Layers.xml", layers + "</LayerList>");
  std::string variables = "<VariableList>";
  std::string start;
  for (int i = 0; i < 10; ++i) {
    variables += "<variable type=\"local\">flag" + std::to_string(i) + "</variable>";
    start += "#variable flag" + std::to_string(i) + "=" + std::to_string(i * 37) + "\n";
  }
  writeText("ta/Variables.xml", variables + "</VariableList>");
  start +=
      "#bg room.png\n#left mio_smile.png\n#chapter \"Chapter 2: Night\"\n"
      "@Mio: The lamp has turned every night for a hundred years, and tonight it turns for "
      "us - shall we stay until the morning comes over the sea?.\n";
  writeText("ta/start", start);
  context = createScript("ta");
  if (!context) std::abort();
  return context;
}

// A screen picture of the display's usual depth with a picture's variety: smooth gradients and
// a noisy band, so that the PNG's stream is neither trivial nor random.
SDL_Surface* screenPicture() {
  static SDL_Surface* picture = nullptr;
  if (picture) return picture;
  picture = SDL_CreateRGBSurface(SDL_SWSURFACE, 640, 480, 32, 0xFF0000, 0xFF00, 0xFF, 0);
  if (!picture) std::abort();
  unsigned noise = 12345;
  for (int y = 0; y < 480; ++y) {
    auto* row = reinterpret_cast<Uint32*>(static_cast<Uint8*>(picture->pixels) +
                                          static_cast<ptrdiff_t>(y) * picture->pitch);
    for (int x = 0; x < 640; ++x) {
      noise = noise * 1103515245 + 12345;
      Uint32 grain = y > 330 && y < 400 ? (noise >> 16) & 0x3F : 0;
      row[x] = static_cast<Uint32>((x * 255 / 639) << 16 | (y * 255 / 479) << 8 | grain);
    }
  }
  return picture;
}

void BM_SaveWithPicture(benchmark::State& state) {
  ScriptContext* context = typicalGame();
  SDL_Surface* screen = screenPicture();
  for (auto _ : state) {
    SDL_Surface* small = shrinkPicture(screen, kSlotPictureFactor);
    benchmark::DoNotOptimize(saveLocalSave(context, 0));
    benchmark::DoNotOptimize(writeSlotPicture(small, 0));
    SDL_FreeSurface(small);
  }
}
BENCHMARK(BM_SaveWithPicture)->Unit(benchmark::kMicrosecond);

void BM_SavePlainReference(benchmark::State& state) {
  ScriptContext* context = typicalGame();
  for (auto _ : state) benchmark::DoNotOptimize(saveLocalSave(context, 0));
}
BENCHMARK(BM_SavePlainReference)->Unit(benchmark::kMicrosecond);

// The two parts the picture adds: shrinking the screen, and encoding and writing the PNG.
void BM_ShrinkScreen(benchmark::State& state) {
  SDL_Surface* screen = screenPicture();
  for (auto _ : state) SDL_FreeSurface(shrinkPicture(screen, kSlotPictureFactor));
}
BENCHMARK(BM_ShrinkScreen)->Unit(benchmark::kMicrosecond);

void BM_WritePicture(benchmark::State& state) {
  typicalGame();
  SDL_Surface* small = shrinkPicture(screenPicture(), kSlotPictureFactor);
  for (auto _ : state) benchmark::DoNotOptimize(writeSlotPicture(small, 0));
  SDL_FreeSurface(small);
}
BENCHMARK(BM_WritePicture)->Unit(benchmark::kMicrosecond);

void BM_ReadRowOfTheScreen(benchmark::State& state) {
  ScriptContext* context = typicalGame();
  SDL_Surface* small = shrinkPicture(screenPicture(), kSlotPictureFactor);
  if (saveLocalSave(context, 1) != 0 || writeSlotPicture(small, 1) != 0) std::abort();
  SDL_FreeSurface(small);
  TextBuffer* name = createTextBuffer();
  TextBuffer* message = createTextBuffer();
  for (auto _ : state) {
    readSaveName(context, name, 1);
    readSaveMessage(context, message, 1, 240);
    SDL_Surface* picture = loadSlotPicture("LocalSave01.png", 1L << 20, 160, 120);
    if (!picture) state.SkipWithError("the picture was not read");
    SDL_FreeSurface(picture);
  }
  destroyTextBuffer(name);
  destroyTextBuffer(message);
}
BENCHMARK(BM_ReadRowOfTheScreen)->Unit(benchmark::kMicrosecond);

void BM_ReadNameReference(benchmark::State& state) {
  ScriptContext* context = typicalGame();
  if (saveLocalSave(context, 1) != 0) std::abort();
  TextBuffer* name = createTextBuffer();
  for (auto _ : state) benchmark::DoNotOptimize(readSaveName(context, name, 1));
  destroyTextBuffer(name);
}
BENCHMARK(BM_ReadNameReference)->Unit(benchmark::kMicrosecond);

}  // namespace
