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

}  // namespace
