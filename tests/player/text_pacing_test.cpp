#include "player/text_pacing.h"

#include <gtest/gtest.h>

namespace {

TEST(TextPacing, RevealsWholeCharactersAtTheRate) {
  const char* mixed = "Aあb";  // 1 + 3 + 1 bytes
  struct Case {
    uint32_t elapsed;
    int rate;
    int bytes;
  };
  // At rate 10 a character is due every 100 ms, so 200 ms shows two, 1 + 3 = 4 bytes. Rate 0 shows
  // everything at once.
  const Case cases[] = {
      {0, 10, 0},  {99, 10, 0}, {100, 10, 1}, {150, 10, 1},
      {200, 10, 4}, {300, 10, 5}, {100000, 10, 5}, {0, 0, 5},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(revealedBytes(mixed, c.elapsed, c.rate), c.bytes) << c.elapsed << " ms at " << c.rate;
  }
  EXPECT_EQ(revealedBytes("\xff\xfe" "a", 200, 10), 2);  // stray bytes count one each
  EXPECT_EQ(revealedBytes("\xe3\x81", 1000, 10), 2);     // a cut sequence: byte by byte
  EXPECT_EQ(revealedBytes(nullptr, 100, 10), 0);
}

TEST(TextPacing, AutoModeWaitsLongerForLongerMessages) {
  EXPECT_EQ(characterCount("Aあb"), 3);
  // Each character adds 50 to the base; a negative base counts as 0.
  EXPECT_EQ(autoAdvanceDelay("Aあb", 1000), 1150u);
  EXPECT_EQ(autoAdvanceDelay("", 1000), 1000u);
  EXPECT_EQ(autoAdvanceDelay("ab", -5), 100u);
}

// A text counts as the line measure takes it apart: whole characters by the UTF-8 rule, and
// each byte that starts none, an overlong form's bytes among them, as one character.
TEST(TextPacing, CountsCharactersAsTheLineMeasureDoes) {
  struct Case {
    const char* text;
    int characters;
    int bytesAfterOne;  // what shows once one character has appeared
  };
  const Case cases[] = {
      {"\xE3\x81\x82z", 2, 3},
      {"\xC0\xAFz", 3, 1},         // an overlong "/": two bytes, two characters
      {"\xE0\x80\xAF", 3, 1},      // overlong in three bytes
      {"\xED\xA0\x80", 3, 1},      // a surrogate
      {"\xF5\x80\x80\x80", 4, 1},  // beyond U+10FFFF
      {"\xFFz", 2, 1},             // a byte never used
      {"\xE3\x81z", 3, 1},         // a character cut short
  };
  for (const Case& c : cases) {
    EXPECT_EQ(characterCount(c.text), c.characters) << testing::PrintToString(c.text);
    EXPECT_EQ(revealedBytes(c.text, 100, 10), c.bytesAfterOne) << testing::PrintToString(c.text);
  }
}

}  // namespace
