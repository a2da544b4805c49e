// The lead byte says how long a character is and narrows the range of its second byte: that
// is where overlong forms (E0 80..9F, F0 80..8F), surrogates (ED A0..BF) and values past
// U+10FFFF (F4 90..BF) are told apart; the bytes after it are plain continuation bytes.
//
// A cut is judged by the lead byte's high bits alone, not by the whole rule: the bytes that
// would have completed the character are gone, so the cut cannot tell a broken character
// from bytes that would never have made one, and drops what may be the former.
#include "core/utf8_text.h"

namespace {

bool isContinuation(unsigned char byte) { return (byte & 0xC0) == 0x80; }

// The bytes a lead byte announces by its high bits (110, 1110, 11110), or 0 for any other.
int announcedLength(unsigned char lead) {
  if (lead >= 0xF8) return 0;
  if (lead >= 0xF0) return 4;
  if (lead >= 0xE0) return 3;
  if (lead >= 0xC0) return 2;
  return 0;
}

}  // namespace

int utf8CharacterLength(const unsigned char* text, size_t left) {
  if (left == 0) return 0;
  unsigned char lead = text[0];
  if (lead < 0x80) return 1;
  int length = 0;
  unsigned char low = 0x80;  // the allowed range of the second byte
  unsigned char high = 0xBF;
  if (lead >= 0xC2 && lead <= 0xDF) {
    length = 2;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    length = 3;
    if (lead == 0xE0) low = 0xA0;
    if (lead == 0xED) high = 0x9F;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    length = 4;
    if (lead == 0xF0) low = 0x90;
    if (lead == 0xF4) high = 0x8F;
  } else {
    return 0;
  }
  if (left < static_cast<size_t>(length) || text[1] < low || text[1] > high) return 0;
  for (int i = 2; i < length; ++i) {
    if (!isContinuation(text[i])) return 0;
  }
  return length;
}

unsigned utf8CodePoint(const unsigned char* text, int length) {
  static const unsigned char kLeadMask[] = {0, 0x7F, 0x1F, 0x0F, 0x07};
  if (length < 1 || length > 4) return 0;
  unsigned point = text[0] & kLeadMask[length];
  for (int i = 1; i < length; ++i) point = (point << 6) | (text[i] & 0x3F);
  return point;
}

Utf8Character decodeUtf8Character(const unsigned char* text, size_t left) {
  if (left == 0) return {kReplacementPoint, 0, false};
  int length = utf8CharacterLength(text, left);
  if (length == 0) return {kReplacementPoint, 1, false};
  return {utf8CodePoint(text, length), length, true};
}

size_t utf8WholeLength(const char* text, size_t length) {
  const auto* bytes = reinterpret_cast<const unsigned char*>(text);
  size_t start = length;
  int continuation = 0;
  while (start > 0 && continuation < 3 && isContinuation(bytes[start - 1])) {
    --start;
    ++continuation;
  }
  if (start == 0) return length;
  return announcedLength(bytes[start - 1]) > continuation + 1 ? start - 1 : length;
}
