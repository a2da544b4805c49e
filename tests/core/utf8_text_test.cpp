#include "core/utf8_text.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

struct LengthCase {
  const char* bytes;
  int left;  // -1: the whole text
  int length;
  unsigned point;  // the code point of a whole character
};

// The bytes at the edges of each range of the rule, written out.
const LengthCase kCases[] = {
    {"A", -1, 1, 0x41},
    {"\x7F", -1, 1, 0x7F},
    {"\xC2\x80", -1, 2, 0x80},
    {"\xDF\xBF", -1, 2, 0x7FF},
    {"\xE0\xA0\x80", -1, 3, 0x800},
    {"\xED\x9F\xBF", -1, 3, 0xD7FF},
    {"\xEE\x80\x80", -1, 3, 0xE000},
    {"\xEF\xBF\xBD", -1, 3, 0xFFFD},
    {"\xF0\x90\x80\x80", -1, 4, 0x10000},
    {"\xF4\x8F\xBF\xBF", -1, 4, 0x10FFFF},
    {"\x80", -1, 0, 0},              // a continuation byte
    {"\xC0\xAF", -1, 0, 0},          // an overlong '/'
    {"\xC1\xBF", -1, 0, 0},          // overlong
    {"\xE0\x9F\xBF", -1, 0, 0},      // overlong three bytes
    {"\xED\xA0\x80", -1, 0, 0},      // a surrogate
    {"\xF0\x8F\xBF\xBF", -1, 0, 0},  // overlong four bytes
    {"\xF4\x90\x80\x80", -1, 0, 0},  // beyond U+10FFFF
    {"\xF5\x80\x80\x80", -1, 0, 0},  // a byte never used
    {"\xFF", -1, 0, 0},              // a byte never used
    {"\xE9t\xE9", -1, 0, 0},         // Latin-1 "été"
    {"\xE2\x80", -1, 0, 0},          // cut short by the text's end
    {"\xE2\x80\x94", 2, 0, 0},       // cut short by what is left
    {"\xC3\xA9", 1, 0, 0},
    {"", 0, 0, 0},
};

TEST(Utf8Text, MeasuresWholeCharactersAndRefusesEverythingElse) {
  for (const LengthCase& c : kCases) {
    const auto* bytes = reinterpret_cast<const unsigned char*>(c.bytes);
    size_t left = c.left < 0 ? std::strlen(c.bytes) : static_cast<size_t>(c.left);
    int length = utf8CharacterLength(bytes, left);
    EXPECT_EQ(length, c.length) << testing::PrintToString(c.bytes);
    if (length > 0) {
      EXPECT_EQ(utf8CodePoint(bytes, length), c.point) << c.bytes;
    }
  }
}

// Stepping through a text: a byte that starts no character is one character of one byte.
TEST(Utf8Text, DecodesACharacterOrTakesOneByteThatStartsNone) {
  struct Case {
    const char* bytes;
    unsigned point;
    int length;
    bool valid;
  };
  const Case cases[] = {
      {"A", 0x41, 1, true},
      {"\xE3\x81\x82x", 0x3042, 3, true},
      {"\xF0\x9F\x8E\x89", 0x1F389, 4, true},
      {"\xC0\xAF", 0xFFFD, 1, false},      // overlong: the lead alone
      {"\xED\xA0\x80", 0xFFFD, 1, false},  // a surrogate
      {"\xE3\x81", 0xFFFD, 1, false},      // cut short
      {"\xBF", 0xFFFD, 1, false},
      {"", 0xFFFD, 0, false},
  };
  for (const Case& c : cases) {
    Utf8Character character =
        decodeUtf8Character(reinterpret_cast<const unsigned char*>(c.bytes), std::strlen(c.bytes));
    EXPECT_EQ(character.codePoint, c.point) << testing::PrintToString(c.bytes);
    EXPECT_EQ(character.length, c.length) << testing::PrintToString(c.bytes);
    EXPECT_EQ(character.valid, c.valid) << testing::PrintToString(c.bytes);
  }
  // Given more than is left before the NUL, the rule stops at the NUL.
  const auto* cut = reinterpret_cast<const unsigned char*>("\xE3\x81");
  EXPECT_EQ(decodeUtf8Character(cut, 4).length, 1);
}

// A cut drops a character its end breaks off, and keeps every other byte.
TEST(Utf8Text, ACutKeepsWholeCharactersAndBytesThatStartNone) {
  struct Case {
    const char* bytes;
    size_t kept;
  };
  const Case cases[] = {
      {"ab", 2},
      {"a\xE3\x81\x82", 4},  // whole
      {"a\xE3\x81", 1},      // broken after two bytes of three
      {"a\xE3", 1},          // after the lead
      {"a\xF0\x9F\x8E", 1},  // three of four
      {"a\xC3", 1},
      {"a\xFF", 2},      // a byte never used stays
      {"a\xF8\x80", 3},  // so does one with continuation bytes after it
      {"a\x80\x80", 3},  // continuation bytes with no lead stay
      {"\x80\x80\x80\x80", 4},
      {"\xE3\x81\x82\xE3\x81", 3},
      {"", 0},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(utf8WholeLength(c.bytes, std::strlen(c.bytes)), c.kept)
        << testing::PrintToString(c.bytes);
  }
}

}  // namespace
