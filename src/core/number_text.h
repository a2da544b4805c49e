// Decimal numbers written as text: in configuration documents, in save files and in script
// expressions. They are all read by one routine; what differs between the places that read
// them is the rule, which each place states as a NumberRule of its own.
#pragma once

#include <cstddef>

// How much of the text the number is.
enum NumberExtent {
  // The whole text: white space, an optional sign and at least one digit, nothing after them.
  NumberWholeText,
  // A prefix, as atol reads one: white space, an optional sign, the digits up to the first
  // other character; a text without digits reads as 0.
  NumberPrefix,
};

// What becomes of a value outside the rule's range.
enum NumberRange {
  NumberRefuse,  // it is no number
  NumberClamp,   // it is held to the nearer end of the range
};

struct NumberRule {
  NumberExtent extent;
  NumberRange range;
  long long lowest;
  long long highest;
};

enum NumberResult { NumberRead = 0, NumberNotANumber = 1, NumberOutOfRange = 2 };

// Reads the first length bytes of text (null reads as the empty text) by the rule. White space
// is the C locale's: blank, tab, line feed, vertical tab, form feed, carriage return. NumberRead
// with the value in *number; otherwise *number is unchanged.
[[nodiscard]] int readDecimal(const char* text, size_t length, const NumberRule& rule,
                              long long* number);

// A base-10 integer with optional leading white space and sign, ending right after its digits
// and within int range, as configuration documents write them. False, with number unchanged,
// when the text is anything else or null.
bool readStrictInteger(const char* text, int* number);
