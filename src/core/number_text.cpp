// One reader for every decimal number the engine takes from a text. It walks the bytes once:
// white space, a sign, the digits. The magnitude is kept exactly up to 2^63 (the size of
// LLONG_MIN) and beyond that only remembered as too large, so an endless run of digits neither
// overflows nor loses which side of the range it lies on; only then is the rule's range applied.
#include "core/number_text.h"

#include <climits>
#include <cstring>

namespace {

constexpr unsigned long long kMagnitudeCap = 1ULL << 63;

bool isSpace(char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }

bool isDigit(char c) { return c >= '0' && c <= '9'; }

struct Magnitude {
  unsigned long long value;  // exact while over is false, at most kMagnitudeCap
  bool over;                 // the digits are larger than kMagnitudeCap
};

void addDigit(Magnitude* magnitude, unsigned digit) {
  if (magnitude->over) return;
  if (magnitude->value > (kMagnitudeCap - digit) / 10) {
    magnitude->over = true;
    return;
  }
  magnitude->value = magnitude->value * 10 + digit;
}

// Holds the signed value to the rule's range; false when the rule refuses a value outside it.
bool applyRange(const NumberRule& rule, bool negative, Magnitude magnitude, long long* value) {
  bool outside = magnitude.over || (!negative && magnitude.value == kMagnitudeCap);
  long long exact = 0;
  if (!outside) {
    if (!negative) {
      exact = static_cast<long long>(magnitude.value);
    } else if (magnitude.value == kMagnitudeCap) {
      exact = LLONG_MIN;
    } else {
      exact = -static_cast<long long>(magnitude.value);
    }
  }
  bool below = outside ? negative : exact < rule.lowest;
  bool above = outside ? !negative : exact > rule.highest;
  if ((below || above) && rule.range == NumberRefuse) return false;
  *value = below ? rule.lowest : above ? rule.highest : exact;
  return true;
}

}  // namespace

int readDecimal(const char* text, size_t length, const NumberRule& rule, long long* number) {
  if (!text) length = 0;
  size_t i = 0;
  while (i < length && isSpace(text[i])) ++i;
  bool negative = false;
  if (i < length && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
  size_t firstDigit = i;
  Magnitude magnitude = {0, false};
  for (; i < length && isDigit(text[i]); ++i) {
    addDigit(&magnitude, static_cast<unsigned>(text[i] - '0'));
  }
  bool wholeText = i > firstDigit && i == length;
  if (rule.extent == NumberWholeText && !wholeText) return NumberNotANumber;
  long long value = 0;
  if (!applyRange(rule, negative, magnitude, &value)) return NumberOutOfRange;
  *number = value;
  return NumberRead;
}

bool readStrictInteger(const char* text, int* number) {
  constexpr NumberRule kStrict = {NumberWholeText, NumberRefuse, INT_MIN, INT_MAX};
  long long value = 0;
  if (readDecimal(text, text ? std::strlen(text) : 0, kStrict, &value) != NumberRead) return false;
  *number = static_cast<int>(value);
  return true;
}
