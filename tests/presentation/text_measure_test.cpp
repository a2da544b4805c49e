#include "presentation/text_measure.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "presentation/font_path.h"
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
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(measureText(font, c.text, width(c.widthOf) + c.extra), c.expected);
  }
  EXPECT_EQ(measureText(nullptr, "abc", 100), -1);
  EXPECT_EQ(measureText(font, nullptr, 100), -1);
  EXPECT_EQ(measureText(font, "abc", -1), -1);
}

// The same count found by sizing every prefix.
int slowMeasure(TTF_Font* font, const std::string& text, int limit) {
  size_t newline = text.find('\n');
  std::string line = text.substr(0, newline);
  size_t best = 0;
  for (size_t end = 1; end <= line.size(); ++end) {
    if (end < line.size() && (static_cast<unsigned char>(line[end]) & 0xC0) == 0x80) continue;
    int w = 0, h = 0;
    TTF_SizeUTF8(font, line.substr(0, end).c_str(), &w, &h);
    if (w <= limit) best = end;
  }
  if (best == line.size()) return static_cast<int>(best + (newline != std::string::npos));
  size_t first = 1;
  while (first < line.size() && (static_cast<unsigned char>(line[first]) & 0xC0) == 0x80) {
    ++first;
  }
  for (size_t i = best; i-- > first;) {
    if (line[i] == ' ' || line[i] == '\t') return static_cast<int>(i + 1);
  }
  return static_cast<int>(best);
}

TEST_F(TextMeasureTest, AgreesWithSizingEveryPrefix) {
  const std::string texts[] = {
      "The quick brown fox jumps over the lazy dog while the cat sleeps.",
      "Averylongwordwithoutanyblankatallthatmustbreakbetweenletters",
      "吾輩は猫である。名前はまだ無い。どこで生れたかとんと見当がつかぬ。",
      "Mixed 日本語 and English words, with 句読点、and blanks.",
      "short\nsecond line that is longer",
      "  leading blanks and\ttabs\tbetween words here",
  };
  for (const std::string& text : texts) {
    for (int limit = 0; limit <= 700; limit += 13) {
      ASSERT_EQ(measureText(font, text.c_str(), limit), slowMeasure(font, text, limit))
          << text << " in " << limit;
    }
  }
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

}  // namespace
