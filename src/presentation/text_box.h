// Text boxes: rectangles of the screen in which lines of text are drawn over the layer
// picture. Each line is rendered once, when it is added; drawing a box only blits. A line can
// be highlighted (inverse video) and a pointer position mapped to the line under it, which
// makes a box a choice list.
#pragma once

#include <SDL/SDL.h>
#include <SDL/SDL_ttf.h>

#include <cstdint>

struct GlyphCache;
struct LayerManager;

struct TextBox {
  SDL_Surface** lines;  // owned
  int translucent;
  int lineCapacity;
  int lineCount;
  int16_t x, y;
  uint16_t width, height;
  int hidden;
  int highlight;  // -1 = none
  TextBox* previous;
  TextBox* next;
};

TextBox* createTextBox(LayerManager* manager, int16_t x, int16_t y, uint16_t width,
                       uint16_t height);
void setTextBoxRect(LayerManager* manager, TextBox* box, int16_t x, int16_t y, uint16_t width,
                    uint16_t height);
int setTextBoxHidden(LayerManager* manager, TextBox* box, int hidden);
int setTranslucent(LayerManager* manager, TextBox* box, int on);
void setText(LayerManager* manager, TextBox* box, const char* text);
void addLine(LayerManager* manager, TextBox* box, const char* text);
void clearTextBox(LayerManager* manager, TextBox* box);
void setHighlight(LayerManager* manager, TextBox* box, int index);
int lineAt(const TextBox* box, int x, int y);
void drawTextBoxes(LayerManager* manager, SDL_Surface* target);
// Frees a box's lines and the box; the layer manager calls it for every box it owns.
void destroyTextBox(TextBox* box);
void invertRect(SDL_Surface* source, SDL_Rect* sourceRect, SDL_Surface* target,
                SDL_Rect* targetRect);

// One step of the layout of setText at p (not at the text's end): the line's bytes, without
// the newline that ends it and without the blanks that hang at its end, and how many bytes
// the layout moves on. A step that fits nothing shows no line (bytes 0) and moves on one
// byte; advance is -1 when the layout has to stop.
struct TextLine {
  int bytes;
  int advance;
};
TextLine nextTextLine(TTF_Font* font, const char* p, int width);
// The same step with the widths from the glyph cache where it serves the line (null: none).
TextLine nextTextLineWith(GlyphCache* cache, TTF_Font* font, const char* p, int width);
