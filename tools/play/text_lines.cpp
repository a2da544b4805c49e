/*
 * Walks the text with nextTextLine, keeping each line that has bytes, until the text ends or a
 * negative advance stops it.
 */
#include "play/text_lines.h"

#include <cstddef>

#include "presentation/text_box.h"

std::vector<std::string> layoutLines(TTF_Font* font, const std::string& text, int width) {
  std::vector<std::string> lines;
  const char* p = text.c_str();
  while (*p) {
    TextLine line = nextTextLine(font, p, width);
    if (line.advance < 0) break;
    if (line.bytes > 0) lines.emplace_back(p, static_cast<size_t>(line.bytes));
    p += line.advance;
  }
  return lines;
}
