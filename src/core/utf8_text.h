// The UTF-8 sequence rule, in one place for every part of the engine that must tell a whole
// character from bytes that are none: a lead byte, then as many continuation bytes as it asks
// for, with no overlong form, no surrogate and nothing beyond U+10FFFF. Texts of the engine
// are bytes as the game wrote them, so each user of the rule decides what a byte that starts
// no character becomes; U+FFFD is the usual stand-in. Stepping through a text, such a byte is
// one character of one byte, so that counting, measuring and drawing a text agree on it.
#pragma once

#include <cstddef>

// U+FFFD REPLACEMENT CHARACTER, in UTF-8.
constexpr char kReplacementCharacter[] = "\xEF\xBF\xBD";
constexpr size_t kReplacementLength = sizeof kReplacementCharacter - 1;
constexpr unsigned kReplacementPoint = 0xFFFD;

// The length (1 to 4) of the UTF-8 character that starts at text, of which left bytes remain,
// or 0 when its first byte starts none: a continuation byte, a byte never used, an overlong
// form, a surrogate, a value beyond U+10FFFF, or a character that the end cuts short.
int utf8CharacterLength(const unsigned char* text, size_t left);

// The code point of a character utf8CharacterLength has measured as length bytes.
unsigned utf8CodePoint(const unsigned char* text, int length);

// One character of a text as the engine steps through it.
struct Utf8Character {
  unsigned codePoint;  // kReplacementPoint for a byte that starts no character
  int length;          // the bytes it takes: 1 to 4, and 0 only when no byte is left
  bool valid;          // false for a byte that starts no character, which takes one byte
};

// The character at text, of which left bytes remain. A text that ends in a NUL may be given
// any left of at least 4 there: the rule meets the NUL as a byte that continues no character,
// so it reads no further.
Utf8Character decodeUtf8Character(const unsigned char* text, size_t left);

// The first length bytes of text, cut back to the start of a character that their end breaks
// off: a lead byte followed by fewer continuation bytes than its high bits ask for goes, with
// them. Any other bytes that are no UTF-8 are kept as they are.
size_t utf8WholeLength(const char* text, size_t length);
