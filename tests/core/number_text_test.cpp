/*
 * Checks readDecimal under several rules, each a choice between whole text and prefix, between
 * refusing and clamping, and a range. One table states the expected result and number row by row;
 * a second test takes its expectations from strtol instead and also covers readStrictInteger. The
 * number starts as a marker value, which shows whether a refused text left it unwritten.
 */
#include "core/number_text.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

// The rules of the places that read numbers: configuration documents, save files and image
// documents (as atol), the waiting times of an animation, and script operands.
constexpr NumberRule kStrict = {NumberWholeText, NumberRefuse, INT_MIN, INT_MAX};
// Under this rule no text fails: one without digits, or a null one, reads as 0, and a number too
// large stops at the int limit.
constexpr NumberRule kAtol = {NumberPrefix, NumberClamp, INT_MIN, INT_MAX};
// The range is wider than int, so 4294967297 is read as it stands, while 99999999999999 is cut to
// 1LL << 40.
constexpr NumberRule kWait = {NumberPrefix, NumberClamp, -(1LL << 40), 1LL << 40};
// Strict about the form but not the size: "12 " is refused for its trailing blank, yet 3000000000
// gives INT_MAX.
constexpr NumberRule kOperand = {NumberWholeText, NumberClamp, INT_MIN, INT_MAX};
// With the full long long range, the digits themselves must be checked for overflow while they are
// added up, as no wider type is there to catch it.
constexpr NumberRule kWide = {NumberWholeText, NumberRefuse, LLONG_MIN, LLONG_MAX};

// Must differ from every number the rows expect, or a wrong write could pass unseen.
constexpr long long kUntouched = 777;

struct NumberCase {
  const char* text;
  int length;  // -1: the whole NUL-terminated text
  const NumberRule* rule;
  int result;
  long long value;  // kUntouched when the number must not be written
};

// The text "\xa0" "5" is written in two pieces because a hex escape takes in all hex digits after
// it and would swallow the 5. The rows with a length of their own check that reading stops there:
// "12345" with length 3 gives 123.
const NumberCase numberCases[] = {
    {"  42", -1, &kStrict, NumberRead, 42},
    {" \t\n\v\f\r-7", -1, &kStrict, NumberRead, -7},
    {"+5", -1, &kStrict, NumberRead, 5},
    {"42 ", -1, &kStrict, NumberNotANumber, kUntouched},
    {"4x2", -1, &kStrict, NumberNotANumber, kUntouched},
    {"", -1, &kStrict, NumberNotANumber, kUntouched},
    {"-", -1, &kStrict, NumberNotANumber, kUntouched},
    {"- 5", -1, &kStrict, NumberNotANumber, kUntouched},
    {"+-5", -1, &kStrict, NumberNotANumber, kUntouched},
    {"\xa0"
     "5",
     -1, &kStrict, NumberNotANumber, kUntouched},
    {nullptr, 0, &kStrict, NumberNotANumber, kUntouched},
    {"2147483647", -1, &kStrict, NumberRead, INT_MAX},
    {"2147483648", -1, &kStrict, NumberOutOfRange, kUntouched},
    {"-2147483648", -1, &kStrict, NumberRead, INT_MIN},
    {"-2147483649", -1, &kStrict, NumberOutOfRange, kUntouched},
    {"000000000000000000000000012", -1, &kStrict, NumberRead, 12},
    {"99999999999999999999999999", -1, &kStrict, NumberOutOfRange, kUntouched},
    {"12abc", -1, &kAtol, NumberRead, 12},
    {"abc", -1, &kAtol, NumberRead, 0},
    {"-", -1, &kAtol, NumberRead, 0},
    {"", -1, &kAtol, NumberRead, 0},
    {nullptr, 0, &kAtol, NumberRead, 0},
    {" -8 9", -1, &kAtol, NumberRead, -8},
    {"99999999999999999999999999", -1, &kAtol, NumberRead, INT_MAX},
    {"-99999999999999999999999999", -1, &kAtol, NumberRead, INT_MIN},
    {"4294967297", -1, &kWait, NumberRead, 4294967297LL},
    {"99999999999999", -1, &kWait, NumberRead, 1LL << 40},
    {"-99999999999999", -1, &kWait, NumberRead, -(1LL << 40)},
    {"3000000000", -1, &kOperand, NumberRead, INT_MAX},
    {" -3000000000", -1, &kOperand, NumberRead, INT_MIN},
    {"12 ", -1, &kOperand, NumberNotANumber, kUntouched},
    {"12345", 3, &kOperand, NumberRead, 123},
    {"12+3", 2, &kOperand, NumberRead, 12},
    {"9223372036854775807", -1, &kWide, NumberRead, LLONG_MAX},
    {"9223372036854775808", -1, &kWide, NumberOutOfRange, kUntouched},
    {"-9223372036854775808", -1, &kWide, NumberRead, LLONG_MIN},
    {"-9223372036854775809", -1, &kWide, NumberOutOfRange, kUntouched},
    {"-92233720368547758080", -1, &kWide, NumberOutOfRange, kUntouched},
};

TEST(ReadDecimal, FollowsEachPlacesRule) {
  for (const NumberCase& row : numberCases) {
    std::string shown = row.text ? row.text : "(null)";
    SCOPED_TRACE(shown + " / " + std::to_string(row.length));
    // strlen runs only for -1, so a row with a null text has to give its length as 0.
    size_t length = row.length < 0 ? std::strlen(row.text) : static_cast<size_t>(row.length);
    long long number = kUntouched;
    EXPECT_EQ(readDecimal(row.text, length, *row.rule, &number), row.result);
    EXPECT_EQ(number, row.value);
  }
}

// The prefix rule must be atol's (strtol's, held to int range) and the strict rule strtol's with
// the whole text consumed, on texts chosen around their edges.
TEST(ReadDecimal, AgreesWithTheCLibraryOnItsEdges) {
  const char* texts[] = {
      "0",
      "-0",
      "+0",
      "007",
      " 1",
      "\t-1x",
      "1e5",
      "0x10",
      "++1",
      "  +",
      ".5",
      "5.",
      "\n\n9",
      "2147483646",
      "2147483647",
      "2147483648",
      "-2147483647",
      "-2147483648",
      "-2147483649",
      "9223372036854775807",
      "9223372036854775808",
      "-9223372036854775809",
      "123456789012345678901234567890",
      "  -00000000000000000000000000001",
  };
  for (const char* text : texts) {
    SCOPED_TRACE(text);
    // strtol sets errno on overflow but never clears it, so a value left from an earlier text
    // would count as this one's.
    errno = 0;
    char* end = nullptr;
    long expected = std::strtol(text, &end, 10);
    bool overflowed = errno == ERANGE;
    // Where strtol overflows it returns the limit of long, which this brings to the int limit of
    // the same sign.
    long long held = expected > INT_MAX ? INT_MAX : expected < INT_MIN ? INT_MIN : expected;
    long long number = kUntouched;
    ASSERT_EQ(readDecimal(text, std::strlen(text), kAtol, &number), NumberRead);
    EXPECT_EQ(number, held);

    // All conditions are needed: for "5." strtol reads 5 but stops at the point, so the prefix
    // rule gives 5 and the strict one refuses.
    bool strict =
        end != text && *end == '\0' && !overflowed && expected >= INT_MIN && expected <= INT_MAX;
    int strictNumber = 0;
    EXPECT_EQ(readStrictInteger(text, &strictNumber), strict);
    if (strict) {
      EXPECT_EQ(strictNumber, expected);
    }
  }
}

}  // namespace
