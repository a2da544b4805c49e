// Text as the checker reports on it: where a text stops being valid UTF-8 (by the engine's own
// rule, core/utf8_text), and how far two names are apart (for "did you mean").
#pragma once

#include <string>
#include <vector>

// The offset of the first byte of text that is not valid UTF-8, or -1 when all of it is.
int firstInvalidUtf8(const std::string& text);
// The candidate nearest to name by edit distance, if it is near enough to be a likely typo
// (at most a third of the name's length, and at least one edit); empty otherwise.
std::string nearestName(const std::string& name, const std::vector<std::string>& candidates);
