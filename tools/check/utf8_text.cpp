/*
 * Decodes UTF-8 by hand and compares names byte by byte. The validity scan advances by whole
 * sequences, so it reports where a bad sequence begins, not the offending byte inside it.
 */
#include "utf8_text.h"

#include <algorithm>

int utf8SequenceLength(const unsigned char* p, size_t left) {
  if (left == 0) return 0;
  unsigned char c = p[0];
  if (c < 0x80) return 1;
  int length = 0;
  // The smallest value that needs this length: C0 80 decodes to 0, below 0x80, and is refused.
  unsigned minimum = 0;
  unsigned value = 0;
  if ((c & 0xe0) == 0xc0) {
    length = 2, minimum = 0x80, value = c & 0x1fu;
  } else if ((c & 0xf0) == 0xe0) {
    length = 3, minimum = 0x800, value = c & 0x0fu;
  } else if ((c & 0xf8) == 0xf0) {
    length = 4, minimum = 0x10000, value = c & 0x07u;
  } else {
    return 0;
  }
  // Must precede the loop, which reads p[1] to p[length - 1].
  if (left < static_cast<size_t>(length)) return 0;
  for (int i = 1; i < length; ++i) {
    if ((p[i] & 0xc0) != 0x80) return 0;
    value = value << 6 | (p[i] & 0x3fu);
  }
  if (value < minimum || value > 0x10ffff || (value >= 0xd800 && value <= 0xdfff)) return 0;
  return length;
}

int firstInvalidUtf8(const std::string& text) {
  const auto* p = reinterpret_cast<const unsigned char*>(text.data());
  size_t i = 0;
  while (i < text.size()) {
    int length = utf8SequenceLength(p + i, text.size() - i);
    if (length == 0) return static_cast<int>(i);
    i += static_cast<size_t>(length);
  }
  return -1;
}

namespace {

// One row serves as the whole table: row[j] still holds the previous row's distance until
// overwritten, and diagonal keeps the old row[j - 1].
size_t editDistance(const std::string& a, const std::string& b) {
  std::vector<size_t> row(b.size() + 1);
  for (size_t j = 0; j <= b.size(); ++j) row[j] = j;
  for (size_t i = 1; i <= a.size(); ++i) {
    size_t diagonal = row[0];
    row[0] = i;
    for (size_t j = 1; j <= b.size(); ++j) {
      size_t above = row[j];
      size_t replace = diagonal + (a[i - 1] == b[j - 1] ? 0 : 1);
      row[j] = std::min({above + 1, row[j - 1] + 1, replace});
      diagonal = above;
    }
  }
  return row[b.size()];
}

}  // namespace

std::string nearestName(const std::string& name, const std::vector<std::string>& candidates) {
  // A 9-byte name allows 3 edits; names under 6 bytes allow one.
  size_t limit = std::max<size_t>(1, name.size() / 3);
  std::string best;
  size_t bestDistance = limit + 1;
  for (const std::string& candidate : candidates) {
    size_t distance = editDistance(name, candidate);
    // The strict comparison keeps the earliest of equally near candidates.
    if (distance > 0 && distance < bestDistance) {
      best = candidate;
      bestDistance = distance;
    }
  }
  return best;
}
