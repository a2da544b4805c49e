#include "presentation/text_measure.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "presentation/font_path.h"
#include "presentation/glyph_cache.h"
#include "presentation_fixture.h"

namespace {

class TextMeasureTest : public VideoTest {
 protected:
  void SetUp() override {
    VideoTest::SetUp();
    unsetenv("TIRNEL_FONT");
    char path[4096];
    int index = 0;
    ASSERT_TRUE(findFontPath(path, sizeof path, &index));
    font = TTF_OpenFontIndex(path, 20, index);
    ASSERT_NE(font, nullptr);
  }
  void TearDown() override {
    if (font) TTF_CloseFont(font);
    VideoTest::TearDown();
  }
  int width(const std::string& text) {
    int w = 0, h = 0;
    TTF_SizeUTF8(font, text.c_str(), &w, &h);
    return w;
  }

  TTF_Font* font = nullptr;
};

TEST_F(TextMeasureTest, CountsTheBytesOfTheLineThatFits) {
  struct Case {
    const char* text;
    std::string widthOf;  // the width is that of this text
    int extra;            // plus this many pixels
    int expected;
  };
  const Case cases[] = {
      {"Hello\nWorld", "Hello", 0, 6},                 // the newline goes with a fitting line
      {"Hello\nWorld", "Hel", 0, 3},                   // the line does not fit: no newline
      {"Hello world again", "Hello world ag", 0, 12},  // cut after the last blank
      {"Hello world again", "Hello world", 0, 12},     // the blank after a fit hangs
      {"Hello   ", "Hello", 0, 8},                     // hanging blanks end the text
      {"Hello  \nWorld", "Hello", 0, 8},               // ... or the line
      {"Hello world", "Hello world", 0, 11},           // the bound is inclusive
      {"Hello world", "Hello world", -1, 6},
      {" Hello", " Hel", 0, 4},  // a leading blank is no place to break
      {"日本語です", "日本", 0, 6},
      {"日本語です", "日本", 10, 6},  // never half a character
      {"日本語", "日", -1, 0},
      {"\xFF\xFE"
       "abc",
       "\xFF\xFE"
       "abc",
       0, 5},                              // stray bytes count as characters
      {"\x80\x80", "\x80\x80", 0, 2},      // starting inside a character
      {"ab\xE6\x97", "ab\xE6\x97", 0, 4},  // a sequence cut short at the end
      {"", "", 0, 0},
      {"\n", "", 0, 1},
      {"\n\nabc", "", 0, 1},
  };
  GlyphCache* cache = createGlyphCache(kGlyphCacheGlyphs, kGlyphCacheBytes);
  ASSERT_NE(cache, nullptr);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(measureText(font, c.text, width(c.widthOf) + c.extra), c.expected);
    EXPECT_EQ(measureTextWith(cache, font, c.text, width(c.widthOf) + c.extra), c.expected);
  }
  destroyGlyphCache(cache);
  EXPECT_EQ(measureText(nullptr, "abc", 100), -1);
  EXPECT_EQ(measureText(font, nullptr, 100), -1);
  EXPECT_EQ(measureText(font, "abc", -1), -1);
}

TEST_F(TextMeasureTest, SizesOnlyAFewPrefixesPerLine) {
  std::string latin;
  while (latin.size() < 400) latin += "many words of text ";
  std::string japanese;
  for (int i = 0; i < 40; ++i) japanese += "日本語の文章";
  long before = measureCallCount();
  ASSERT_GT(measureText(font, latin.c_str(), 600), 0);
  long latinQueries = measureCallCount() - before;
  before = measureCallCount();
  ASSERT_EQ(measureText(font, japanese.c_str(), 600), 30 * 3);
  long japaneseQueries = measureCallCount() - before;
  EXPECT_LE(latinQueries, 12);
  EXPECT_LE(japaneseQueries, 4);
}

TEST_F(TextMeasureTest, TheGlyphCacheGivesTheFontLibrarysCountsWithoutItsSizeQueries) {
  std::string japanese;
  for (int i = 0; i < 40; ++i) japanese += "「日本語」の文章、";
  std::string latin;
  for (int i = 0; i < 20; ++i) latin += "AVAST, To Wanda: fjords, e\xCC\x81t\xCC\x81. ";
  GlyphCache* cache = createGlyphCache(kGlyphCacheGlyphs, kGlyphCacheBytes);
  ASSERT_NE(cache, nullptr);
  for (const std::string& text : {japanese, latin}) {
    for (int lineWidth : {0, 7, 20, 99, 200, 333, 600, 5000}) {
      for (size_t start = 0; start < text.size(); start += 17) {
        const char* p = text.c_str() + start;
        ASSERT_EQ(measureTextWith(cache, font, p, lineWidth), measureText(font, p, lineWidth))
            << lineWidth << " from byte " << start;
      }
    }
  }
  // Every glyph is cached now: measuring asks the font library nothing.
  int expected = measureText(font, japanese.c_str(), 600);
  long before = measureCallCount();
  EXPECT_EQ(measureTextWith(cache, font, japanese.c_str(), 600), expected);
  EXPECT_EQ(measureCallCount(), before);
  destroyGlyphCache(cache);
}

}  // namespace
