// The layer manager's four surfaces are made in the display's format at once; they must be
// what converting a black 16-bit surface to the display's format gives, in format, flags,
// per-surface alpha, colour key and every byte of every pixel.
#include <gtest/gtest.h>

#include <cstring>

#include "presentation/layer_manager.h"
#include "presentation_fixture.h"

namespace {

class LayerSurfacesTest : public VideoTest {};

void expectSameSurface(const SDL_Surface* made, const SDL_Surface* converted) {
  ASSERT_NE(made, nullptr);
  EXPECT_EQ(made->w, converted->w);
  EXPECT_EQ(made->h, converted->h);
  EXPECT_EQ(made->flags, converted->flags);
  const SDL_PixelFormat* a = made->format;
  const SDL_PixelFormat* b = converted->format;
  EXPECT_EQ(a->BitsPerPixel, b->BitsPerPixel);
  EXPECT_EQ(a->BytesPerPixel, b->BytesPerPixel);
  EXPECT_EQ(a->Rmask, b->Rmask);
  EXPECT_EQ(a->Gmask, b->Gmask);
  EXPECT_EQ(a->Bmask, b->Bmask);
  EXPECT_EQ(a->Amask, b->Amask);
  EXPECT_EQ(a->alpha, b->alpha);
  EXPECT_EQ(a->colorkey, b->colorkey);
  ASSERT_EQ(made->pitch, converted->pitch);
  EXPECT_EQ(std::memcmp(made->pixels, converted->pixels,
                        static_cast<size_t>(made->pitch) * static_cast<size_t>(made->h)),
            0);
}

// On the desktop's depth and on displays of 32, 16 and 8 bits (the last with a palette, whose
// surfaces are still converted).
TEST_F(LayerSurfacesTest, AreWhatConvertingABlackSurfaceGives) {
  for (int depth : {0, 32, 16, 8}) {
    SCOPED_TRACE(depth);
    ASSERT_NE(SDL_SetVideoMode(kScreenWidth, kScreenHeight, depth, 0), nullptr);
    SDL_Surface* plain = SDL_CreateRGBSurface(0, kScreenWidth, kScreenHeight, 16, 0, 0, 0, 0);
    ASSERT_NE(plain, nullptr);
    SDL_Surface* converted = SDL_DisplayFormat(plain);
    SDL_FreeSurface(plain);
    ASSERT_NE(converted, nullptr);
    LayerManager* manager = createLayerManager();
    ASSERT_NE(manager, nullptr);
    for (const SDL_Surface* made : {manager->layerSurface, manager->transitionSurface,
                                    manager->screenSurface, manager->shadeSurface}) {
      expectSameSurface(made, converted);
    }
    destroyLayerManager(manager);
    SDL_FreeSurface(converted);
  }
}

}  // namespace
