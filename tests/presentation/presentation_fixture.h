// Fixtures of the presentation tests: a running video mode and engine context over a "ga"
// directory that the test fills first, PNG pictures with and without a colour key, and pixel
// reads of the layer manager's surfaces.
#pragma once

#include <SDL/SDL.h>
#include <SDL/SDL_ttf.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <functional>
#include <string>

#include "core/engine_context.h"
#include "core/scheduler.h"
#include "play/pixels.h"
#include "presentation/layer_manager.h"
#include "resources/archive.h"
#include "resources/game_archive.h"
#include "support/files.h"
#include "support/images.h"

#include "play/png_writer.h"

// An 8-bit RGB PNG whose pixels come from the function; with a key, that colour is
// transparent.
inline std::string makePng(int width, int height, const std::function<Rgb(int, int)>& pixel,
                           const Rgb* key = nullptr) {
  PngColour keyColour = key ? PngColour{key->r, key->g, key->b} : PngColour{};
  return encodePng(
      width, height,
      [&](int x, int y) {
        Rgb c = pixel(x, y);
        return PngColour{c.r, c.g, c.b};
      },
      key ? &keyColour : nullptr);
}

inline std::string solidPng(int width, int height, Rgb colour) {
  return makePng(width, height, [colour](int, int) { return colour; });
}

// A picture of the key colour (transparent) with an opaque rectangle on it.
inline std::string keyedBoxPng(int width, int height, Rgb key, int x, int y, int boxWidth,
                               int boxHeight, Rgb box) {
  return makePng(
      width, height,
      [&](int px, int py) {
        bool inside = px >= x && px < x + boxWidth && py >= y && py < y + boxHeight;
        return inside ? box : key;
      },
      &key);
}

inline void PrintTo(const Rgb& c, std::ostream* os) {
  *os << "(" << int(c.r) << ", " << int(c.g) << ", " << int(c.b) << ")";
}

constexpr Rgb kBlack{0, 0, 0};
constexpr Rgb kRed{200, 0, 0};
constexpr Rgb kGreen{0, 200, 0};
constexpr Rgb kBlue{0, 0, 200};
constexpr Rgb kWhite{255, 255, 255};
constexpr Rgb kMagenta{255, 0, 255};

// The display with the dummy driver and the font library, for tests that make their own
// layer manager or none.
class VideoTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(SDL_Init(SDL_INIT_VIDEO), 0);
    ASSERT_NE(SDL_SetVideoMode(kScreenWidth, kScreenHeight, 0, 0), nullptr);
    ASSERT_EQ(TTF_Init(), 0);
  }
  void TearDown() override {
    TTF_Quit();
    SDL_Quit();
  }
};

// The engine context's services as far as pictures and text need them: the game archives and
// the layer manager, without audio.
inline void usePictureServices() {
  setEngineServices(pictureServices());
}

// The engine context over the "ga" directory of the working directory: write the pictures
// and documents first, then call start().
class EngineTest : public VideoTest {
 protected:
  void start() {
    writeFile("ga/.placeholder", "");
    usePictureServices();
    initScheduler();
    started_ = true;
    manager = static_cast<LayerManager*>(engineGet(EngineSlotLayerManager));
    ASSERT_NE(manager, nullptr);
  }
  void TearDown() override {
    if (started_) endAllTasks();
    VideoTest::TearDown();
  }
  Rgb screen(int x, int y) { return pixelAt(manager->screenSurface, x, y); }
  Rgb layers(int x, int y) { return pixelAt(manager->layerSurface, x, y); }

  LayerManager* manager = nullptr;

 private:
  bool started_ = false;
};
