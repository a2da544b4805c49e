#include "presentation/glyph_cache.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "core/engine_alloc.h"
#include "presentation/font_path.h"
#include "presentation/text_measure.h"
#include "presentation_fixture.h"

namespace {

// A face with a kerning table, beside the engine's own face, which has none.
const char* kKerningFace = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
constexpr SDL_Color kWhiteText = {255, 255, 255, 255};

// Why two line surfaces differ, or an empty text when they are the same: size, format,
// palette, colour key and every byte of the pixels, padding included.
std::string surfaceDifference(SDL_Surface* ours, SDL_Surface* theirs) {
  if (!ours || !theirs) return ours == theirs ? "" : ours ? "only ours" : "only theirs";
  if (ours->w != theirs->w || ours->h != theirs->h || ours->pitch != theirs->pitch) {
    return "size " + std::to_string(ours->w) + "x" + std::to_string(ours->h) + " against " +
           std::to_string(theirs->w) + "x" + std::to_string(theirs->h);
  }
  const SDL_PixelFormat* f = ours->format;
  const SDL_PixelFormat* g = theirs->format;
  if (ours->flags != theirs->flags || f->BitsPerPixel != g->BitsPerPixel ||
      f->colorkey != g->colorkey || f->Rmask != g->Rmask || f->Gmask != g->Gmask ||
      f->Bmask != g->Bmask || f->Amask != g->Amask) {
    return "format";
  }
  const SDL_Palette* a = f->palette;
  const SDL_Palette* b = g->palette;
  if (!a != !b || (a && (a->ncolors != b->ncolors ||
                         std::memcmp(a->colors, b->colors,
                                     sizeof(SDL_Color) * static_cast<size_t>(a->ncolors))))) {
    return "palette";
  }
  const auto* p = static_cast<const Uint8*>(ours->pixels);
  const auto* q = static_cast<const Uint8*>(theirs->pixels);
  for (int i = 0; i < ours->pitch * ours->h; ++i) {
    if (p[i] != q[i]) {
      return "pixel " + std::to_string(i % ours->pitch) + "," + std::to_string(i / ours->pitch);
    }
  }
  // What a blit onto the display makes of them must agree as well.
  SDL_Surface* screen = SDL_GetVideoSurface();
  std::vector<Uint32> blitted[2];
  for (int k = 0; k < 2; ++k) {
    SDL_Surface* line = k == 0 ? ours : theirs;
    SDL_FillRect(screen, nullptr, SDL_MapRGB(screen->format, 40, 80, 120));
    SDL_BlitSurface(line, nullptr, screen, nullptr);
    for (int y = 0; y < line->h; ++y) {
      for (int x = 0; x < line->w; ++x) blitted[k].push_back(rawPixel(screen, x, y));
    }
  }
  return blitted[0] == blitted[1] ? "" : "blit";
}

class GlyphCacheTest : public VideoTest {
 protected:
  void SetUp() override {
    VideoTest::SetUp();
    unsetenv("TIRNEL_FONT");
    char path[4096];
    int index = 0;
    ASSERT_TRUE(findFontPath(path, sizeof path, &index));
    engineFace = TTF_OpenFontIndex(path, 20, index);
    ASSERT_NE(engineFace, nullptr);
    if (access(kKerningFace, R_OK) == 0) kerningFace = TTF_OpenFont(kKerningFace, 20);
    cache = createGlyphCache(kGlyphCacheGlyphs, kGlyphCacheBytes);
    ASSERT_NE(cache, nullptr);
  }
  void TearDown() override {
    destroyGlyphCache(cache);
    if (engineFace) TTF_CloseFont(engineFace);
    if (kerningFace) TTF_CloseFont(kerningFace);
    VideoTest::TearDown();
  }
  std::vector<TTF_Font*> faces() {
    std::vector<TTF_Font*> all = {engineFace};
    if (kerningFace) all.push_back(kerningFace);
    return all;
  }
  // The cache's rendering against the font library's, and its size against the library's.
  void expectAsLibrary(TTF_Font* font, const char* text, SDL_Color colour = kWhiteText) {
    SCOPED_TRACE(text);
    SDL_Surface* ours = renderTextSolid(cache, font, text, colour);
    SDL_Surface* theirs = TTF_RenderUTF8_Solid(font, text, colour);
    EXPECT_EQ(surfaceDifference(ours, theirs), "");
    if (ours) SDL_FreeSurface(ours);
    if (theirs) SDL_FreeSurface(theirs);
    expectSizeAsLibrary(font, text);
  }
  // The same for anti-aliased lines.
  void expectBlendedAsLibrary(TTF_Font* font, const char* text, SDL_Color colour = kWhiteText) {
    SCOPED_TRACE(text);
    SDL_Surface* ours = renderTextBlended(cache, font, text, colour);
    SDL_Surface* theirs = TTF_RenderUTF8_Blended(font, text, colour);
    EXPECT_EQ(surfaceDifference(ours, theirs), "");
    if (ours) SDL_FreeSurface(ours);
    if (theirs) SDL_FreeSurface(theirs);
  }
  void expectSizeAsLibrary(TTF_Font* font, const char* text) {
    int w = -1, h = -1, libraryW = 0, libraryH = 0;
    ASSERT_EQ(TTF_SizeUTF8(font, text, &libraryW, &libraryH), 0);
    if (sizeCachedText(cache, font, text, static_cast<int>(std::strlen(text)), &w, &h)) {
      EXPECT_EQ(w, libraryW);
      EXPECT_EQ(h, libraryH);
    }
  }

  TTF_Font* engineFace = nullptr;
  TTF_Font* kerningFace = nullptr;
  GlyphCache* cache = nullptr;
};

const char* const kTexts[] = {
    "Hello, world",
    "AV To Wa Ty LT AVAVAV",  // kerning pairs
    "  blanks  around  ",
    " ",
    "gjpqy ÅÉÎ ÿ",  // below the baseline and above the ascent
    "日本語のテキスト",
    "「吾輩は猫である。」名前はまだ無い。",
    "mixed 日本語 and Latin, ｶﾀｶﾅ too",
    "e\xCC\x81 a\xCC\x8A\xCC\x81 \xCC\x81start",  // combining marks
    "\xCC\x81"
    "first",  // a mark first: the line starts left of the pen
    "jolly fjord",
    "\xE0\xB8\x81 missing \xEE\x80\x80",  // characters neither face has
    "tab\there",
    "…—–‘’“”",
    "",
    // What the cache leaves to the library: stray bytes, a byte order mark, a character
    // outside the Basic Multilingual Plane.
    "bad \xFF\xFE bytes",
    "cut \xE6\x97",
    "\xEF\xBB\xBF"
    "after a mark",
    "astral \xF0\x9F\x98\x80",
};

TEST_F(GlyphCacheTest, DrawsEveryLineByteForByteAsTheFontLibrary) {
  for (TTF_Font* font : faces()) {
    for (const char* text : kTexts) expectAsLibrary(font, text);
    expectAsLibrary(font, "Colour", SDL_Color{200, 40, 10, 255});
    // Twice over: the second time every glyph comes from the cache.
    for (const char* text : kTexts) expectAsLibrary(font, text);
  }
}

// Blended lines, kerned or not, from glyphs whose coverage is asked for only by blended lines:
// the solid bitmaps of the same glyphs stay right beside them.
TEST_F(GlyphCacheTest, DrawsBlendedLinesByteForByteAsTheFontLibrary) {
  for (TTF_Font* font : faces()) {
    for (const char* text : kTexts) expectBlendedAsLibrary(font, text);
    expectBlendedAsLibrary(font, "Colour", SDL_Color{200, 40, 10, 255});
    for (const char* text : kTexts) {
      expectBlendedAsLibrary(font, text);
      expectAsLibrary(font, text);
    }
  }
  expectBlendedAsLibrary(engineFace, "日本");
  const CachedGlyph* glyph = findGlyph(cache, 0x65E5);
  ASSERT_NE(glyph, nullptr);
  EXPECT_EQ(glyph->blended, 1);  // the lines really came from the cache
  EXPECT_NE(glyph->coverage, nullptr);
  // Coverage counts against the byte bound; what does not fit goes to the library.
  size_t oneGlyph =
      static_cast<size_t>(glyph->width) * static_cast<size_t>(glyph->rows) +
      static_cast<size_t>(glyph->coverageWidth) * static_cast<size_t>(glyph->coverageRows);
  for (size_t limit : {oneGlyph * 3, oneGlyph / 2, size_t{0}}) {
    SCOPED_TRACE(limit);
    destroyGlyphCache(cache);
    cache = createGlyphCache(100, limit);
    expectBlendedAsLibrary(engineFace, "吾輩は猫である。名前はまだ無い。");
    EXPECT_LE(cache->bitmapBytes, cache->byteLimit);
  }
  // Short of memory, the library draws every line.
  destroyGlyphCache(cache);
  cache = createGlyphCache(kGlyphCacheGlyphs, kGlyphCacheBytes);
  expectAsLibrary(engineFace, "Solid 日本語");  // the glyphs are held, without coverage
  for (long nth = 1; nth <= 3; ++nth) {
    failAllocation(nth);
    expectBlendedAsLibrary(engineFace, "Solid 日本語");
  }
  failAllocation(1, true);
  expectBlendedAsLibrary(engineFace, "Nothing cached 語");
  failAllocation(0);
  SDL_Surface* ours = renderTextBlended(nullptr, engineFace, "none", kWhiteText);
  SDL_Surface* theirs = TTF_RenderUTF8_Blended(engineFace, "none", kWhiteText);
  EXPECT_EQ(surfaceDifference(ours, theirs), "");
  SDL_FreeSurface(ours);
  SDL_FreeSurface(theirs);
}

TEST_F(GlyphCacheTest, KernsPairsAsTheFontLibrary) {
  if (!kerningFace) GTEST_SKIP() << "no face with kerning at " << kKerningFace;
  int a = 0, v = 0, h = 0;
  TTF_SizeUTF8(kerningFace, "A", &a, &h);
  TTF_SizeUTF8(kerningFace, "V", &v, &h);
  int pair = 0;
  ASSERT_TRUE(sizeCachedText(cache, kerningFace, "AV", 2, &pair, &h));
  EXPECT_LT(pair, a + v);  // the fixture's face really kerns the pair
  expectAsLibrary(kerningFace, "AVA");
  TTF_SetFontKerning(kerningFace, 0);
  ASSERT_TRUE(sizeCachedText(cache, kerningFace, "AV", 2, &pair, &h));
  EXPECT_EQ(pair, a + v);
  expectAsLibrary(kerningFace, "AVA");
}

TEST_F(GlyphCacheTest, HoldsAtMostItsBoundsAndEvictsTheLeastRecentlyUsed) {
  destroyGlyphCache(cache);
  cache = createGlyphCache(3, kGlyphCacheBytes);
  ASSERT_TRUE(glyphCacheServes(cache, engineFace));
  for (Uint16 code : {'a', 'b', 'c', 'a', 'd'}) ASSERT_NE(findGlyph(cache, code), nullptr);
  EXPECT_EQ(cache->glyphCount, 3);
  EXPECT_EQ(cache->loads, 4);
  ASSERT_NE(findGlyph(cache, 'a'), nullptr);  // used after "b", so "b" went
  EXPECT_EQ(cache->loads, 4);
  ASSERT_NE(findGlyph(cache, 'b'), nullptr);
  EXPECT_EQ(cache->loads, 5);
  // A line with more glyphs than the cache holds is still the library's line.
  expectAsLibrary(engineFace, "abcdefgh 日本語");
  EXPECT_LE(cache->glyphCount, 3);
  EXPECT_LE(cache->entryCount, 3);

  // The byte bound: room for the bitmaps of about two Japanese glyphs.
  const CachedGlyph* glyph = findGlyph(cache, 0x65E5);
  ASSERT_NE(glyph, nullptr);
  size_t oneGlyph = static_cast<size_t>(glyph->width) * static_cast<size_t>(glyph->rows);
  destroyGlyphCache(cache);
  cache = createGlyphCache(100, oneGlyph * 2 + oneGlyph / 2);
  expectAsLibrary(engineFace, "吾輩は猫である。名前はまだ無い。");
  EXPECT_LE(cache->bitmapBytes, cache->byteLimit);
  EXPECT_GT(cache->glyphCount, 0);
}

TEST_F(GlyphCacheTest, AnotherFontOrSettingStartsAfresh) {
  char path[4096];
  int index = 0;
  ASSERT_TRUE(findFontPath(path, sizeof path, &index));
  TTF_Font* larger = TTF_OpenFontIndex(path, 30, index);
  ASSERT_NE(larger, nullptr);
  const char* text = "Switch 日本語";
  for (TTF_Font* font : {engineFace, larger, engineFace}) {
    expectAsLibrary(font, text);
    EXPECT_EQ(cache->font, font);
    EXPECT_EQ(cache->glyphCount, 10);  // the glyphs of one font only
  }
  TTF_SetFontHinting(engineFace, TTF_HINTING_MONO);
  expectAsLibrary(engineFace, text);
  EXPECT_EQ(cache->hinting, TTF_HINTING_MONO);
  // Styles and outlines the cache leaves to the library.
  TTF_SetFontStyle(engineFace, TTF_STYLE_BOLD | TTF_STYLE_UNDERLINE);
  EXPECT_FALSE(glyphCacheServes(cache, engineFace));
  expectAsLibrary(engineFace, text);
  TTF_SetFontStyle(engineFace, TTF_STYLE_NORMAL);
  TTF_SetFontOutline(engineFace, 1);
  expectAsLibrary(engineFace, text);
  TTF_SetFontOutline(engineFace, 0);
  TTF_CloseFont(larger);
}

TEST_F(GlyphCacheTest, RunningOutOfMemoryLeavesTheTextToTheFontLibrary) {
  failAllocation(1);
  EXPECT_EQ(createGlyphCache(10, 1000), nullptr);
  EXPECT_EQ(createGlyphCache(0, 1000), nullptr);
  failAllocation(1, true);
  expectAsLibrary(engineFace, "Nothing cached 日本語");
  failAllocation(0);
  EXPECT_EQ(cache->glyphCount, 0);
  // A cache that got no memory at all draws through the library.
  SDL_Surface* ours = renderTextSolid(nullptr, engineFace, "none", kWhiteText);
  SDL_Surface* theirs = TTF_RenderUTF8_Solid(engineFace, "none", kWhiteText);
  EXPECT_EQ(surfaceDifference(ours, theirs), "");
  SDL_FreeSurface(ours);
  SDL_FreeSurface(theirs);
}

// The font library's decoder takes the bytes after a cut character's terminating zero into it;
// what lies there must not change the line.
TEST_F(GlyphCacheTest, ALineCutInsideACharacterIsTheSameWhateverFollowsIt) {
  const char* endings[] = {"\xF0", "\xFF", "\xE6", "\xF0\x9F", "\xC3"};
  for (const char* ending : endings) {
    SCOPED_TRACE(ending);
    std::string text = std::string("cut ") + ending;
    std::string zeros = text + std::string(4, '\0');
    std::string junk = text + '\0' + "日本";
    SDL_Surface* plain = TTF_RenderUTF8_Solid(engineFace, zeros.c_str(), kWhiteText);
    SDL_Surface* overZeros = renderTextSolid(cache, engineFace, zeros.c_str(), kWhiteText);
    SDL_Surface* overJunk = renderTextSolid(cache, engineFace, junk.c_str(), kWhiteText);
    EXPECT_EQ(surfaceDifference(overZeros, plain), "");
    EXPECT_EQ(surfaceDifference(overJunk, plain), "");
    for (SDL_Surface* line : {plain, overZeros, overJunk}) SDL_FreeSurface(line);
    // The measure sizes the same zeros after the text.
    int fits = 0, h = 0;
    ASSERT_EQ(TTF_SizeUTF8(engineFace, zeros.c_str(), &fits, &h), 0);
    EXPECT_EQ(measureText(engineFace, junk.c_str(), fits), static_cast<int>(text.size()));
  }
}

TEST(GlyphCacheCharacters, ServesWellFormedCharactersOfTheBasicPlaneOnly) {
  struct Case {
    const char* bytes;
    int length;
    Uint16 code;
  };
  const Case cases[] = {
      {"a", 1, 'a'},
      {"\xC3\xA9", 2, 0xE9},
      {"\xE6\x97\xA5", 3, 0x65E5},
      {"\xEF\xBF\xBD", 3, 0xFFFD},
      {"\xC0\xA1", 0, 0},      // overlong
      {"\xE0\x80\xA1", 0, 0},  // overlong
      {"\xED\xA0\x80", 0, 0},  // a surrogate
      {"\xEF\xBB\xBF", 0, 0},  // byte order marks, which the library skips
      {"\xEF\xBF\xBE", 0, 0},
      {"\xF0\x9F\x98\x80", 0, 0},  // outside the plane
      {"\xE6\x97", 0, 0},          // cut short
      {"\x80", 0, 0},
      {"", 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.bytes);
    Uint16 code = 0;
    EXPECT_EQ(servedCharacter(c.bytes, static_cast<int>(std::strlen(c.bytes)), &code), c.length);
    if (c.length) {
      EXPECT_EQ(code, c.code);
    }
  }
  Uint16 code = 0;
  EXPECT_EQ(servedCharacter("\xE6\x97\xA5", 2, &code), 0);  // the count cuts it short
}

}  // namespace
