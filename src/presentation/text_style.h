// How the text boxes draw their lines. Plain lines are the font library's solid rendering in
// white, one colour over a colour key, as the engine has always drawn them. Smooth lines, which
// a game switches on among its reader comforts, are anti-aliased and laid over the picture by
// their per-pixel alpha; a shadow or an outline in a colour of the game's choice keeps them
// legible over bright pictures. Either way a line keeps the plain line's size in the layout: an
// edge only widens its surface around it.
#pragma once

#include <SDL/SDL.h>
#include <SDL/SDL_ttf.h>

#include <cstdint>

struct GlyphCache;

struct TextStyle {
  int smooth;           // 0: plain lines; everything else below is then unused
  int edge;             // SmoothTextEdge (script/comforts.h)
  uint32_t edgeColour;  // 0xRRGGBB
};

// One rendered line: its surface, where the surface's top-left corner lies from the line's
// place (0, or -1 where an outline reaches past it), and the line's size in the layout.
struct StyledLine {
  SDL_Surface* surface;  // owned by whoever asked for it; null: nothing rendered
  int left, top;
  int width, height;
};

// The text as one line in white in the style, through the glyph cache where it serves it.
// Without a surface (an empty text renders to nothing, or memory is short) when the font
// library gives none.
StyledLine renderStyledLine(GlyphCache* cache, TTF_Font* font, const char* text,
                            const TextStyle& style);

// How many pixels a line's surface reaches past the line's place on any side: 1 with an edge,
// else 0.
int edgeReach(const TextStyle& style);

// The mark that tells the reader the engine waits for a click: a small triangle pointing down,
// in white with the style's edge, its top-left corner at (x, y), drawn only inside the clip
// rectangle.
constexpr int kClickMarkSize = 8;
void drawClickMark(SDL_Surface* target, int x, int y, const SDL_Rect& clip, const TextStyle& style);
