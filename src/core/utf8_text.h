// The UTF-8 sequence rule, in one place for every part of the engine that must tell a whole
// character from bytes that are none: a lead byte, then as many continuation bytes as it asks
// for, with no overlong form, no surrogate and nothing beyond U+10FFFF. Texts of the engine
// are bytes as the game wrote them, so each user of the rule decides what a byte that starts
// no character becomes; U+FFFD is the usual stand-in.
#pragma once

#include <cstddef>

// U+FFFD REPLACEMENT CHARACTER, in UTF-8.
constexpr char kReplacementCharacter[] = "\xEF\xBF\xBD";
constexpr size_t kReplacementLength = sizeof kReplacementCharacter - 1;

// The length (1 to 4) of the UTF-8 character that starts at text, of which left bytes remain,
// or 0 when its first byte starts none: a continuation byte, a byte never used, an overlong
// form, a surrogate, a value beyond U+10FFFF, or a character that the end cuts short.
int utf8CharacterLength(const unsigned char* text, size_t left);

// The code point of a character utf8CharacterLength has measured as length bytes.
unsigned utf8CodePoint(const unsigned char* text, int length);
