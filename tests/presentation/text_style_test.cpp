#include "presentation/text_style.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <set>
#include <string>
#include <vector>

#include "presentation/glyph_cache.h"
#include "presentation/layer_manager.h"
#include "presentation/text_box.h"
#include "presentation_fixture.h"
#include "script/comforts.h"

namespace {

constexpr SDL_Color kWhiteText = {255, 255, 255, 255};
constexpr Rgb kEdgeRed{255, 0, 0};

class TextStyleTest : public VideoTest {
 protected:
  void SetUp() override {
    VideoTest::SetUp();
    unsetenv("TIRNEL_FONT");
    manager = createLayerManager();
    ASSERT_NE(manager, nullptr);
    ASSERT_NE(manager->font, nullptr) << "the Japanese serif face should be installed";
  }
  void TearDown() override {
    destroyLayerManager(manager);
    VideoTest::TearDown();
  }
  Rgb screenAt(int x, int y) { return pixelAt(manager->screenSurface, x, y); }
  // The coverage of the font library's blended rendering of the text: its alpha at (x, y), 0
  // outside it.
  int coverage(SDL_Surface* blended, int x, int y) {
    if (x < 0 || y < 0 || x >= blended->w || y >= blended->h) return 0;
    return static_cast<int>(rawPixel(blended, x, y) >> 24);
  }

  LayerManager* manager = nullptr;
};

bool sameBytes(SDL_Surface* a, SDL_Surface* b) {
  if (!a || !b) return a == b;
  if (a->w != b->w || a->h != b->h || a->pitch != b->pitch) return false;
  const SDL_PixelFormat* f = a->format;
  const SDL_PixelFormat* g = b->format;
  if (f->BitsPerPixel != g->BitsPerPixel || f->Amask != g->Amask || f->colorkey != g->colorkey) {
    return false;
  }
  return std::memcmp(a->pixels, b->pixels, static_cast<size_t>(a->pitch) * a->h) == 0;
}

TEST_F(TextStyleTest, LinesAreTheFontLibrarysAndKeepThePlainLinesPlace) {
  GlyphCache* cache = createGlyphCache(kGlyphCacheGlyphs, kGlyphCacheBytes);
  const char* texts[] = {"Hello, world", "gjpqy 日本語です。", "AV To Wa"};
  for (const char* text : texts) {
    SCOPED_TRACE(text);
    int width = 0, height = 0;
    TTF_SizeUTF8(manager->font, text, &width, &height);
    // Off, the engine's own solid lines; smooth without an edge, the library's blended ones.
    StyledLine plain = renderStyledLine(cache, manager->font, text, TextStyle{});
    SDL_Surface* solid = TTF_RenderUTF8_Solid(manager->font, text, kWhiteText);
    EXPECT_TRUE(sameBytes(plain.surface, solid));
    StyledLine smooth = renderStyledLine(cache, manager->font, text, TextStyle{1, EdgeNone, 0});
    SDL_Surface* blended = TTF_RenderUTF8_Blended(manager->font, text, kWhiteText);
    EXPECT_TRUE(sameBytes(smooth.surface, blended));
    const struct {
      int edge, grow, offset;
    } edges[] = {{EdgeNone, 0, 0}, {EdgeShadow, 1, 0}, {EdgeOutline, 2, -1}};
    for (const auto& e : edges) {
      StyledLine line = renderStyledLine(cache, manager->font, text, TextStyle{1, e.edge, 0});
      ASSERT_NE(line.surface, nullptr);
      EXPECT_EQ(line.width, width);
      EXPECT_EQ(line.height, height);
      EXPECT_EQ(line.surface->w, width + e.grow);
      EXPECT_EQ(line.surface->h, height + e.grow);
      EXPECT_EQ(line.left, e.offset);
      EXPECT_EQ(line.top, e.offset);
      SDL_FreeSurface(line.surface);
    }
    for (SDL_Surface* s : {plain.surface, solid, smooth.surface, blended}) SDL_FreeSurface(s);
  }
  destroyGlyphCache(cache);
}

TEST_F(TextStyleTest, SmoothTextShadesTheGlyphsEdges) {
  const char* text = "Smooth 日本語";
  int width = 0, height = 0;
  TTF_SizeUTF8(manager->font, text, &width, &height);
  for (bool smooth : {false, true}) {
    SCOPED_TRACE(smooth);
    if (smooth) setSmoothText(manager, EdgeNone, 0);
    TextBox* box = createTextBox(manager, 10, 10, 600, 100);
    setText(manager, box, text);
    composeFrame(manager);
    std::set<int> greys;
    for (int y = 10; y < 10 + height; ++y) {
      for (int x = 10; x < 10 + width; ++x) greys.insert(screenAt(x, y).g);
    }
    if (smooth) {
      EXPECT_GT(greys.size(), 2u);
    } else {
      EXPECT_EQ(greys, (std::set<int>{0, 255}));
    }
    setTextBoxHidden(manager, box, 1);
  }
}

// A stroke the anti-aliased rendering loses at this size (the face's underscore is one pixel
// thin, and hinted to nothing) is drawn where the plain line draws it, in full; a line without
// such a stroke stays the library's byte for byte (above).
TEST_F(TextStyleTest, SmoothTextKeepsAStrokeTheLibraryLoses) {
  GlyphCache* cache = createGlyphCache(kGlyphCacheGlyphs, kGlyphCacheBytes);
  const char* text = "SDL_ttf a__b";
  StyledLine plain = renderStyledLine(cache, manager->font, text, TextStyle{});
  StyledLine smooth = renderStyledLine(cache, manager->font, text, TextStyle{1, EdgeNone, 0});
  SDL_Surface* library = TTF_RenderUTF8_Blended(manager->font, text, kWhiteText);
  ASSERT_NE(plain.surface, nullptr);
  ASSERT_NE(smooth.surface, nullptr);
  ASSERT_NE(library, nullptr);
  ASSERT_EQ(smooth.surface->w, library->w);
  ASSERT_EQ(smooth.surface->h, library->h);
  int restored = 0, kept = 0;
  for (int y = 0; y < library->h; ++y) {
    for (int x = 0; x < library->w; ++x) {
      int near = 0;
      for (int dy = -1; dy <= 1; ++dy) {
        for (int dx = -1; dx <= 1; ++dx) near = std::max(near, coverage(library, x + dx, y + dy));
      }
      bool inked = x < plain.surface->w && y < plain.surface->h && rawPixel(plain.surface, x, y);
      if (inked && near == 0) {
        EXPECT_EQ(coverage(smooth.surface, x, y), 255) << x << "," << y;
        ++restored;
      } else {
        EXPECT_EQ(rawPixel(smooth.surface, x, y), rawPixel(library, x, y)) << x << "," << y;
        ++kept;
      }
    }
  }
  EXPECT_EQ(restored, 30);  // three underscores of ten pixels each
  EXPECT_GT(kept, 1000);
  for (SDL_Surface* s : {plain.surface, smooth.surface, library}) SDL_FreeSurface(s);
  destroyGlyphCache(cache);
}

// Every fully covered glyph pixel casts its edge onto the neighbours the edge reaches; where
// no glyph covers such a neighbour, it shows the edge colour. A shadow reaches down and right
// only, so the pixels up and left of the glyphs stay as the picture was.
TEST_F(TextStyleTest, EdgesTakeTheEdgeColour) {
  const char* text = "Edge 日本";
  SDL_Surface* blended = TTF_RenderUTF8_Blended(manager->font, text, kWhiteText);
  ASSERT_NE(blended, nullptr);
  const struct {
    int edge;
    std::vector<std::pair<int, int>> reach;
  } cases[] = {
      {EdgeShadow, {{1, 1}}},
      {EdgeOutline, {{-1, -1}, {0, -1}, {1, -1}, {-1, 0}, {1, 0}, {-1, 1}, {0, 1}, {1, 1}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.edge);
    setSmoothText(manager, c.edge, 0xFF0000);
    TextBox* box = createTextBox(manager, 20, 30, 600, 100);
    setText(manager, box, text);
    composeFrame(manager);
    int edged = 0, bare = 0;
    for (int y = 0; y < blended->h; ++y) {
      for (int x = 0; x < blended->w; ++x) {
        if (coverage(blended, x, y) != 255) continue;
        EXPECT_EQ(screenAt(20 + x, 30 + y), kWhite) << x << "," << y;
        for (auto [dx, dy] : c.reach) {
          if (coverage(blended, x + dx, y + dy) > 0) continue;
          EXPECT_EQ(screenAt(20 + x + dx, 30 + y + dy), kEdgeRed) << x + dx << "," << y + dy;
          ++edged;
        }
        bool clearAbove =
            coverage(blended, x - 1, y - 1) == 0 && coverage(blended, x - 2, y - 2) == 0;
        if (c.edge == EdgeShadow && clearAbove) {
          EXPECT_EQ(screenAt(20 + x - 1, 30 + y - 1), kBlack) << x - 1 << "," << y - 1;
          ++bare;
        }
      }
    }
    EXPECT_GT(edged, 20);
    if (c.edge == EdgeShadow) {
      EXPECT_GT(bare, 5);
    }
    setTextBoxHidden(manager, box, 1);
  }
  SDL_FreeSurface(blended);
}

// An edge reaches a pixel past the line on every side, so an edged box wipes that ring as well
// when it is drawn again; a plain box wipes its own rectangle only.
TEST_F(TextStyleTest, AnEdgedBoxWipesTheRingItsEdgesReach) {
  TextBox* box = createTextBox(manager, 100, 100, 200, 50);
  // The last point lies two pixels away, where no edge reaches.
  const int dots[][2] = {{99, 99}, {99, 120}, {300, 120}, {150, 150}, {300, 150}, {98, 99}};
  for (bool edged : {false, true}) {
    SCOPED_TRACE(edged);
    if (edged) setSmoothText(manager, EdgeShadow, 0);
    composeFrame(manager);
    for (const auto& p : dots) {
      SDL_Rect dot = {static_cast<Sint16>(p[0]), static_cast<Sint16>(p[1]), 1, 1};
      SDL_FillRect(manager->screenSurface, &dot,
                   SDL_MapRGB(manager->screenSurface->format, 255, 0, 0));
    }
    setText(manager, box, "Wide enough");
    composeFrame(manager);
    for (int k = 0; k < 5; ++k) {
      EXPECT_EQ(screenAt(dots[k][0], dots[k][1]), edged ? kBlack : kEdgeRed) << k;
    }
    EXPECT_EQ(screenAt(98, 99), kEdgeRed);
  }
}

// The highlight inverts what the line drew, edge and all: dark glyphs on the inverse picture.
TEST_F(TextStyleTest, AHighlightedSmoothLineIsTheInverseOfThePlainOne) {
  setSmoothText(manager, EdgeOutline, 0x000000);
  SDL_FillRect(manager->layerSurface, nullptr,
               SDL_MapRGB(manager->layerSurface->format, 0, 0, 200));
  TextBox* box = createTextBox(manager, 20, 30, 300, 200);
  addLine(manager, box, "First choice");
  addLine(manager, box, "Second choice");
  composeFrame(manager);
  SDL_Surface* screen = manager->screenSurface;
  // The second line's surface, outline included, lies one pixel up and left of its place.
  int left = 20 - 1, top = 30 + box->lineInfo[0].height - 1;
  int width = box->lines[1]->w, height = box->lines[1]->h;
  std::vector<Uint32> before;
  for (int j = 0; j < height; ++j) {
    for (int i = 0; i < width; ++i) before.push_back(rawPixel(screen, left + i, top + j));
  }
  setHighlight(manager, box, 1);
  EXPECT_EQ(composeFrame(manager), 0);
  size_t k = 0, white = 0, black = 0;
  for (int j = 0; j < height; ++j) {
    for (int i = 0; i < width; ++i, ++k) {
      ASSERT_EQ(rawPixel(screen, left + i, top + j), ~before[k]) << i << "," << j;
      Rgb was{}, is = screenAt(left + i, top + j);
      SDL_GetRGB(before[k], screen->format, &was.r, &was.g, &was.b);
      white += was == kWhite;
      black += is == kBlack;
    }
  }
  // The glyphs' white is black now, over a band of the picture's inverse.
  EXPECT_GT(white, 20u);
  EXPECT_EQ(black, white);
}

}  // namespace
