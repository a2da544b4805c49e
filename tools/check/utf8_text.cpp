/*
 * Steps through a text with the engine's decoder to find bad bytes, and ranks candidate names by
 * byte-wise Levenshtein distance.
 */
#include "utf8_text.h"

#include <algorithm>

#include "core/utf8_text.h"

int firstInvalidUtf8(const std::string& text) {
  const auto* p = reinterpret_cast<const unsigned char*>(text.data());
  size_t i = 0;
  while (i < text.size()) {
    Utf8Character character = decodeUtf8Character(p + i, text.size() - i);
    if (!character.valid) return static_cast<int>(i);
    i += static_cast<size_t>(character.length);
  }
  return -1;
}

namespace {

// One row of the table suffices: after pass i, row[j] is the distance between a's first i bytes
// and b's first j.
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
  // The floor of 1 lets short names match: 2 / 3 gives 0, raised to 1, while 9 bytes allow 3.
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
