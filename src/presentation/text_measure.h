// How much of a text fits on one line of a text box.
#pragma once

#include <SDL/SDL_ttf.h>

struct GlyphCache;

// The byte count of the line that starts the text when it is set into width pixels, ended
// early at the first newline (which is counted when the line before it fits). When the text
// goes on past what fits, the line ends at the last opportunity of the Unicode line-breaking
// algorithm within the longest fitting run of whole UTF-8 characters; blanks right after that
// run hang (they are counted but take no room). No line starts with the prolonged sound mark,
// a small kana or an iteration mark: an opportunity before one is passed over. A run without
// an opportunity breaks between characters. A byte that does not start a valid UTF-8 sequence
// counts as one character. 0 when not even one character fits; -1 on failure (no font, no
// text, the font library fails, or memory is short).
int measureText(TTF_Font* font, const char* text, int width);
// The same count, with the widths taken from the glyph cache wherever it serves the line, so
// that the font library is asked only for glyphs it has not seen yet. A null cache measures
// through the font library alone, as measureText does.
int measureTextWith(GlyphCache* cache, TTF_Font* font, const char* text, int width);

// How many times the font library's size query has been asked since the program started.
long measureCallCount();
