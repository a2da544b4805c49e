// UTF-8 as the checker needs it: where a text stops being valid, and how far two names are
// apart (for "did you mean").
#pragma once

#include <cstddef>
#include <string>
#include <vector>

// The length of the valid UTF-8 sequence at p (1 to 4), or 0 when the bytes there are not one
// (a stray continuation byte, an overlong form, a surrogate, a value beyond U+10FFFF, or a
// sequence cut by the end).
int utf8SequenceLength(const unsigned char* p, size_t left);
// The offset of the first byte of text that is not valid UTF-8, or -1 when all of it is.
int firstInvalidUtf8(const std::string& text);
// The candidate nearest to name by edit distance, if it is near enough to be a likely typo
// (at most a third of the name's length, and at least one edit); empty otherwise.
std::string nearestName(const std::string& name, const std::vector<std::string>& candidates);
