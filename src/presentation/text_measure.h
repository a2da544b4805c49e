// How much of a text fits on one line of a text box.
#pragma once

#include <SDL/SDL_ttf.h>

// The byte count of the line that starts the text when it is set into width pixels: the
// longest run of whole UTF-8 characters whose rendered width is at most width, ended early at
// the first newline (which is counted when the line before it fits). When the text goes on
// past that run, the run is cut back to just after its last ASCII blank (other than a leading
// one), so words are not split; text without blanks breaks between any two characters. A byte
// that does not start a valid UTF-8 sequence counts as one character. 0 when not even one
// character fits; -1 on failure (no font, no text, or the font library fails).
int measureText(TTF_Font* font, const char* text, int width);

// How many times the font's size query has been asked since the program started.
long measureCallCount();
