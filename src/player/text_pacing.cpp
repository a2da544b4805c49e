#include "player/text_pacing.h"

#include <cstring>

#include "core/utf8_text.h"

namespace {

// The length of the character at p: 1 to 4 for a whole UTF-8 sequence, 1 for any byte that
// starts none (it shows as what the font makes of it, and counts as one), as the line measure
// counts it. The text ends in a NUL, so it never reads past the end.
int characterLength(const unsigned char* p) { return decodeUtf8Character(p, 4).length; }

}  // namespace

int characterCount(const char* text) {
  if (!text) return 0;
  const auto* p = reinterpret_cast<const unsigned char*>(text);
  int count = 0;
  while (*p) {
    p += characterLength(p);
    ++count;
  }
  return count;
}

int revealedBytes(const char* text, uint32_t elapsed, int charactersPerSecond) {
  if (!text) return 0;
  int total = static_cast<int>(std::strlen(text));
  if (charactersPerSecond < 1) return total;
  uint64_t shown = static_cast<uint64_t>(elapsed) * static_cast<uint64_t>(charactersPerSecond) / 1000;
  const auto* start = reinterpret_cast<const unsigned char*>(text);
  const unsigned char* p = start;
  for (uint64_t i = 0; i < shown && *p; ++i) p += characterLength(p);
  return static_cast<int>(p - start);
}

uint32_t autoAdvanceDelay(const char* text, int pause) {
  uint64_t delay = static_cast<uint64_t>(pause < 0 ? 0 : pause) +
                   50ULL * static_cast<uint64_t>(characterCount(text));
  return delay > 0xffffffffULL ? 0xffffffffU : static_cast<uint32_t>(delay);
}
