// The presentation's costs, each beside a reference measured in the same run: composing an
// unchanged frame and a full one against the bare SDL blits of the same picture and a memcpy
// of a frame, one crossfade step against one bare alpha blit, the text layout (with the
// number of size queries per line), and loading a picture from a tar archive through the
// stream adapter against SDL_image loading the same plain file. The text layout is measured
// with the boxes' glyph cache beside the same layout made through the font library alone
// (its size queries measure, TTF_RenderUTF8_Solid draws), for 200 and 2,000 characters. A
// text revealed two characters per frame is measured per frame (moving the cut and drawing
// the boxes), plain and smooth, beside a full composition.
#include <SDL/SDL.h>
#include <SDL/SDL_image.h>
#include <SDL/SDL_ttf.h>
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "core/engine_clock.h"
#include "core/engine_context.h"
#include "core/scheduler.h"
#include "play/png_writer.h"
#include "presentation/glyph_cache.h"
#include "presentation/image_source.h"
#include "presentation/layer_manager.h"
#include "presentation/text_box.h"
#include "presentation/text_measure.h"
#include "resources/archive.h"
#include "resources/game_archive.h"
#include "script/comforts.h"

namespace {

const PngColour kKey = {255, 0, 255};

// The members of a ustar file: the engine reads only the name and the size of a header.
std::string tarOf(const std::vector<std::pair<std::string, std::string>>& members) {
  std::string out;
  for (const auto& [name, data] : members) {
    char header[512] = {};
    std::snprintf(header, 100, "%s", name.c_str());
    std::snprintf(header + 100, 8, "%07o", 0644);
    std::snprintf(header + 124, 12, "%011zo", data.size());
    std::snprintf(header + 136, 12, "%011o", 0);
    header[156] = '0';
    std::memcpy(header + 257, "ustar", 6);
    std::memcpy(header + 263, "00", 2);
    std::memset(header + 148, ' ', 8);
    unsigned sum = 0;
    for (unsigned char c : header) sum += c;
    std::snprintf(header + 148, 8, "%06o", sum);
    out.append(header, sizeof header);
    out += data;
    out.append((512 - data.size() % 512) % 512, '\0');
  }
  out.append(1024, '\0');
  return out;
}

void writeBytes(const char* path, const std::string& bytes) {
  FILE* file = std::fopen(path, "wb");
  if (!file) return;
  std::fwrite(bytes.data(), 1, bytes.size(), file);
  std::fclose(file);
}

// A photograph-like picture: smooth gradients with a little noise, as a background is.
std::string photoPng() {
  unsigned seed = 12345;
  return encodePng(640, 480, [&seed](int x, int y) {
    seed = seed * 1103515245 + 12345;
    int noise = static_cast<int>((seed >> 16) & 7);
    return PngColour{static_cast<uint8_t>(x * 255 / 640 + noise),
                     static_cast<uint8_t>(y * 255 / 480 + noise),
                     static_cast<uint8_t>((x + y) % 256)};
  });
}

// A sprite of the key colour with an opaque ellipse of figure in it.
std::string spritePng(PngColour colour) {
  return encodePng(
      200, 300,
      [colour](int x, int y) {
        int dx = x - 100, dy = y - 150;
        return dx * dx * 9 + dy * dy * 4 < 90000 ? colour : kKey;
      },
      &kKey);
}

// One engine for every benchmark: the dummy display, the font library and an engine context
// whose archive "ga" is a tar file in a temporary working directory.
bool engineReady() {
  static bool ready = [] {
    setenv("SDL_VIDEODRIVER", "dummy", 0);
    if (SDL_Init(SDL_INIT_VIDEO) != 0) return false;
    if (!SDL_SetVideoMode(kScreenWidth, kScreenHeight, 0, 0) || TTF_Init() != 0) return false;
    char pattern[] = "/tmp/tirnel-bench-XXXXXX";
    if (!mkdtemp(pattern) || chdir(pattern) != 0) return false;
    std::string photo = photoPng();
    writeBytes("photo.png", photo);
    writeBytes("ga", tarOf({{"photo.png", photo},
                            {"sprite1.png", spritePng({200, 40, 40})},
                            {"sprite2.png", spritePng({40, 200, 40})},
                            {"sprite3.png", spritePng({40, 40, 200})}}));
    setEngineServices(pictureServices());
    initScheduler();
    return engineGet(EngineSlotImageArchive) != nullptr;
  }();
  return ready;
}

const char* kMessage =
    "The rain had not stopped since morning.\n"
    "She waited under the broken clock.\n"
    "Somewhere behind her, a door opened.";

// The scene of a typical frame: a full-screen background, three colour-keyed figures and a
// translucent message box with three lines.
struct Scene {
  LayerManager* manager = nullptr;
  Layer* layers[4] = {};
  TextBox* box = nullptr;

  bool make() {
    if (!engineReady()) return false;
    manager = createLayerManager();
    if (!manager || !manager->font) return false;
    const char* images[] = {"photo.png", "sprite1.png", "sprite2.png", "sprite3.png"};
    for (int i = 0; i < 4; ++i) {
      int16_t x = static_cast<int16_t>(i == 0 ? 0 : 20 + 200 * (i - 1));
      int16_t y = static_cast<int16_t>(i == 0 ? 0 : 100);
      layers[i] =
          createLayer(manager, false, false, x, y, i == 0 ? 640 : 200, i == 0 ? 480 : 300, i);
      if (!layers[i] || setLayerImage(manager, layers[i], images[i]) != 1) return false;
    }
    box = createTextBox(manager, 20, 340, 600, 120);
    setTranslucent(manager, box, 1);
    setText(manager, box, kMessage);
    composeFrame(manager);
    return box && box->lineCount == 3;
  }
  ~Scene() { destroyLayerManager(manager); }
};

void BM_ComposeIdle(benchmark::State& state) {
  Scene scene;
  if (!scene.make()) return state.SkipWithError("no scene");
  for (auto _ : state) {
    int result = composeFrame(scene.manager);
    benchmark::DoNotOptimize(result);
    if (result != 1) return state.SkipWithError("an idle frame drew something");
  }
}
BENCHMARK(BM_ComposeIdle);

void BM_MemcpyFrameReference(benchmark::State& state) {
  Scene scene;
  if (!scene.make()) return state.SkipWithError("no scene");
  SDL_Surface* from = scene.manager->layerSurface;
  SDL_Surface* to = scene.manager->screenSurface;
  size_t bytes = static_cast<size_t>(from->pitch) * static_cast<size_t>(from->h);
  for (auto _ : state) {
    std::memcpy(to->pixels, from->pixels, bytes);
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * bytes));
}
BENCHMARK(BM_MemcpyFrameReference);

void BM_ComposeFull(benchmark::State& state) {
  Scene scene;
  if (!scene.make()) return state.SkipWithError("no scene");
  for (auto _ : state) {
    scene.manager->redrawAll = 1;
    benchmark::DoNotOptimize(composeFrame(scene.manager));
  }
}
BENCHMARK(BM_ComposeFull);

// The blits of a full composition of the same scene, made directly.
void BM_BlitReference(benchmark::State& state) {
  Scene scene;
  if (!scene.make()) return state.SkipWithError("no scene");
  LayerManager* m = scene.manager;
  SDL_Rect boxArea = {scene.box->x, scene.box->y, scene.box->width, scene.box->height};
  for (auto _ : state) {
    SDL_SetAlpha(m->shadeSurface, 0, 255);
    SDL_BlitSurface(m->shadeSurface, nullptr, m->layerSurface, nullptr);
    SDL_BlitSurface(m->layerSurface, nullptr, m->screenSurface, nullptr);
    for (Layer* layer : scene.layers) {
      SDL_Rect from = {0, 0, layer->width, layer->height};
      SDL_Rect to = {layer->x, layer->y, 0, 0};
      SDL_BlitSurface(imageSurface(layer->image), &from, m->layerSurface, &to);
    }
    SDL_BlitSurface(m->layerSurface, nullptr, m->screenSurface, nullptr);
    SDL_Rect to = boxArea;
    SDL_BlitSurface(m->layerSurface, &boxArea, m->screenSurface, &to);
    SDL_SetAlpha(m->shadeSurface, SDL_SRCALPHA, 100);
    to = boxArea;
    SDL_BlitSurface(m->shadeSurface, &boxArea, m->screenSurface, &to);
    int top = 0;
    for (int i = 0; i < scene.box->lineCount; ++i) {
      SDL_Rect line = {scene.box->x, static_cast<Sint16>(scene.box->y + top), 0, 0};
      SDL_BlitSurface(scene.box->lines[i], nullptr, m->screenSurface, &line);
      top += scene.box->lines[i]->h;
    }
  }
}
BENCHMARK(BM_BlitReference);

void BM_CrossfadeStep(benchmark::State& state) {
  Scene scene;
  if (!scene.make()) return state.SkipWithError("no scene");
  LayerManager* m = scene.manager;
  useFakeClock(0);
  startTransition(m, 0);
  for (auto _ : state) {
    if (m->transitionStep == m->transitionSteps - 1) {
      // The last step also ends the fade; begin a new one outside the measurement.
      state.PauseTiming();
      advanceFakeTicks(90);
      composeFrame(m);
      composeFrame(m);
      startTransition(m, 0);
      state.ResumeTiming();
    }
    advanceFakeTicks(90);
    benchmark::DoNotOptimize(composeFrame(m));
  }
  useRealClock();
}
BENCHMARK(BM_CrossfadeStep);

void BM_AlphaBlitReference(benchmark::State& state) {
  Scene scene;
  if (!scene.make()) return state.SkipWithError("no scene");
  LayerManager* m = scene.manager;
  int k = 0;
  for (auto _ : state) {
    SDL_SetAlpha(m->transitionSurface, SDL_SRCALPHA, static_cast<Uint8>(255 / (10 - k)));
    SDL_BlitSurface(m->transitionSurface, nullptr, m->screenSurface, nullptr);
    k = (k + 1) % 9;
  }
}
BENCHMARK(BM_AlphaBlitReference);

// The characters of a UTF-8 text.
int characterCount(const std::string& text) {
  int count = 0;
  for (unsigned char byte : text) count += (byte & 0xC0) != 0x80;
  return count;
}

// What every text benchmark reports: the lines, the font library's size queries per line and
// the time per character.
void reportText(benchmark::State& state, const std::string& text, long lines, long queries,
                int lastLines) {
  state.counters["lines"] = lastLines;
  state.counters["sizeQueriesPerLine"] = lines ? static_cast<double>(queries) / lines : 0;
  state.counters["perCharacter"] =
      benchmark::Counter(characterCount(text), benchmark::Counter::kIsIterationInvariantRate |
                                                   benchmark::Counter::kInvert);
}

// Sets the text over and over, reporting the size queries per laid-out line. With cold, the
// glyph cache is emptied before every setting, so each one loads its glyphs afresh.
void runSetText(benchmark::State& state, const std::string& text, uint16_t width,
                bool cold = false) {
  Scene scene;
  if (!scene.make()) return state.SkipWithError("no scene");
  TextBox* box = createTextBox(scene.manager, 20, 20, width, 440);
  if (!scene.manager->glyphCache) return state.SkipWithError("no glyph cache");
  long queries = 0, lines = 0;
  for (auto _ : state) {
    if (cold) clearGlyphCache(scene.manager->glyphCache);
    long before = measureCallCount();
    setText(scene.manager, box, text.c_str());
    queries += measureCallCount() - before;
    lines += box->lineCount;
  }
  reportText(state, text, lines, queries, box->lineCount);
}

// The same layout through the font library alone, as setText made it before the glyph cache:
// each line measured with the library's size queries, copied out and drawn with
// TTF_RenderUTF8_Solid; the lines of one setting are freed at the next, as clearTextBox does.
void runLibrarySetText(benchmark::State& state, const std::string& text, uint16_t width) {
  Scene scene;
  if (!scene.make()) return state.SkipWithError("no scene");
  TTF_Font* font = scene.manager->font;
  std::vector<SDL_Surface*> surfaces;
  std::string line;
  long queries = 0, lines = 0;
  for (auto _ : state) {
    for (SDL_Surface* surface : surfaces) SDL_FreeSurface(surface);
    surfaces.clear();
    long before = measureCallCount();
    for (const char* p = text.c_str(); *p;) {
      TextLine next = nextTextLine(font, p, width);
      if (next.advance < 0) break;
      if (next.bytes > 0) {
        line.assign(p, static_cast<size_t>(next.bytes));
        SDL_Surface* surface = TTF_RenderUTF8_Solid(font, line.c_str(), {255, 255, 255, 255});
        if (surface) surfaces.push_back(surface);
      }
      p += next.advance;
    }
    queries += measureCallCount() - before;
    lines += static_cast<long>(surfaces.size());
  }
  for (SDL_Surface* surface : surfaces) SDL_FreeSurface(surface);
  reportText(state, text, lines, queries, static_cast<int>(surfaces.size()));
}

// Japanese text of the given number of characters, of three bytes each.
std::string japaneseText(int characters) {
  std::string text;
  const char* sentence = "雨は朝から止まず、古い駅には誰もいなかった。";  // 22 characters
  while (text.size() < static_cast<size_t>(characters) * 3) text += sentence;
  text.resize(static_cast<size_t>(characters) * 3);
  return text;
}

std::string latinText() {
  std::string text;
  while (text.size() < 400) text += "She waited under the broken clock, counting the trains. ";
  text.resize(400);
  return text;
}

void BM_SetTextJapanese(benchmark::State& state) { runSetText(state, japaneseText(200), 600); }
BENCHMARK(BM_SetTextJapanese);

void BM_SetTextJapaneseLibraryReference(benchmark::State& state) {
  runLibrarySetText(state, japaneseText(200), 600);
}
BENCHMARK(BM_SetTextJapaneseLibraryReference);

void BM_SetTextJapanese2000(benchmark::State& state) { runSetText(state, japaneseText(2000), 600); }
BENCHMARK(BM_SetTextJapanese2000);

void BM_SetTextJapanese2000LibraryReference(benchmark::State& state) {
  runLibrarySetText(state, japaneseText(2000), 600);
}
BENCHMARK(BM_SetTextJapanese2000LibraryReference);

// A message whose glyphs the cache has not seen: every setting loads them from the face.
void BM_SetTextJapaneseColdCache(benchmark::State& state) {
  runSetText(state, japaneseText(200), 600, true);
}
BENCHMARK(BM_SetTextJapaneseColdCache);

void BM_SetTextLatin(benchmark::State& state) { runSetText(state, latinText(), 600); }
BENCHMARK(BM_SetTextLatin);

void BM_SetTextLatinLibraryReference(benchmark::State& state) {
  runLibrarySetText(state, latinText(), 600);
}
BENCHMARK(BM_SetTextLatinLibraryReference);

// One frame of a 200-character message that appears two characters per frame: the cut moves
// on by two characters (six bytes) and the boxes are drawn again, as a composition does when
// only text changed. The message box is made tall enough for the whole message; after the last
// character the reveal starts again from none.
void runRevealStep(benchmark::State& state, bool smooth, int edge, bool draw = true) {
  Scene scene;
  if (!scene.make()) return state.SkipWithError("no scene");
  LayerManager* m = scene.manager;
  if (smooth) setSmoothText(m, edge, 0x000000);
  std::string text = japaneseText(200);
  setTextBoxRect(m, scene.box, 20, 20, 600, 440);
  setText(m, scene.box, text.c_str());
  composeFrame(m);
  int bytes = 0, lines = scene.box->lineCount;
  for (auto _ : state) {
    bytes = bytes >= static_cast<int>(text.size()) ? 0 : bytes + 6;
    setTextRevealed(m, scene.box, bytes);
    if (draw) drawTextBoxes(m, m->screenSurface);
  }
  state.counters["lines"] = lines;
}

void BM_RevealStep(benchmark::State& state) { runRevealStep(state, false, EdgeNone); }
BENCHMARK(BM_RevealStep);

void BM_RevealStepSmooth(benchmark::State& state) { runRevealStep(state, true, EdgeNone); }
BENCHMARK(BM_RevealStepSmooth);

void BM_RevealStepSmoothOutline(benchmark::State& state) {
  runRevealStep(state, true, EdgeOutline);
}
BENCHMARK(BM_RevealStepSmoothOutline);

// Moving the cut alone, which renders the one line that holds it, without drawing.
void BM_RevealCutOnly(benchmark::State& state) { runRevealStep(state, false, EdgeNone, false); }
BENCHMARK(BM_RevealCutOnly);

void BM_RevealCutOnlySmoothOutline(benchmark::State& state) {
  runRevealStep(state, true, EdgeOutline, false);
}
BENCHMARK(BM_RevealCutOnlySmoothOutline);

// The same frames with the whole message shown: the boxes' blits alone.
void BM_DrawWholeTextReference(benchmark::State& state) {
  Scene scene;
  if (!scene.make()) return state.SkipWithError("no scene");
  LayerManager* m = scene.manager;
  std::string text = japaneseText(200);
  setTextBoxRect(m, scene.box, 20, 20, 600, 440);
  setText(m, scene.box, text.c_str());
  composeFrame(m);
  for (auto _ : state) drawTextBoxes(m, m->screenSurface);
}
BENCHMARK(BM_DrawWholeTextReference);

// One blink of the click mark after a smooth message in a translucent box, as the frame that
// blinks it composes: the mark's few pixels drawn again with the boxes' drawing confined to
// them. Beside it, the reference: the same change drawn by drawing the boxes whole.
void runBlink(benchmark::State& state, bool whole) {
  Scene scene;
  if (!scene.make()) return state.SkipWithError("no scene");
  LayerManager* m = scene.manager;
  setSmoothText(m, EdgeShadow, 0x000000);
  setTranslucent(m, scene.box, 1);
  std::string text = japaneseText(60);
  setText(m, scene.box, text.c_str());
  composeFrame(m);
  int visible = 0;
  for (auto _ : state) {
    visible = !visible;
    setClickMarkerVisible(m, scene.box, visible);
    if (whole) markTextChanged(m);
    composeFrame(m);
    (void)takeChangedArea(m, nullptr);
  }
}

void BM_MarkerBlink(benchmark::State& state) { runBlink(state, false); }
BENCHMARK(BM_MarkerBlink);

void BM_MarkerBlinkWholeTextReference(benchmark::State& state) { runBlink(state, true); }
BENCHMARK(BM_MarkerBlinkWholeTextReference);

void BM_LoadImageSource(benchmark::State& state) {
  if (!engineReady()) return state.SkipWithError("no engine");
  for (auto _ : state) {
    ImageSource* source = loadImageSource("photo.png");
    if (!source) return state.SkipWithError("no picture");
    destroyImageSource(source);
  }
}
BENCHMARK(BM_LoadImageSource);

void BM_ImgLoadReference(benchmark::State& state) {
  if (!engineReady()) return state.SkipWithError("no engine");
  for (auto _ : state) {
    SDL_Surface* picture = IMG_Load("photo.png");
    if (!picture) return state.SkipWithError("no picture");
    SDL_Surface* converted = SDL_DisplayFormat(picture);
    SDL_FreeSurface(picture);
    SDL_FreeSurface(converted);
  }
}
BENCHMARK(BM_ImgLoadReference);

}  // namespace
