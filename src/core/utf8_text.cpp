// The lead byte says how long a character is and narrows the range of its second byte: that
// is where overlong forms (E0 80..9F, F0 80..8F), surrogates (ED A0..BF) and values past
// U+10FFFF (F4 90..BF) are told apart; the bytes after it are plain continuation bytes.
#include "core/utf8_text.h"

namespace {

bool isContinuation(unsigned char byte) { return (byte & 0xC0) == 0x80; }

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
