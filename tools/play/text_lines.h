// The lines the engine's own layout makes of a text, as text: what the scripted player reads
// off the message box, and what tests compare where lines break without looking at pixels.
#pragma once

#include <SDL/SDL_ttf.h>

#include <string>
#include <vector>

// The lines setText would render for the text in a box of that width with the font.
std::vector<std::string> layoutLines(TTF_Font* font, const std::string& text, int width);
