// Text boxes: rectangles of the screen in which lines of text are drawn over the layer
// picture. Each line is rendered once, when it is added; drawing a box only blits. A line can
// be highlighted (inverse video) and a pointer position mapped to the line under it, which
// makes a box a choice list. Three reader comforts draw here too, each only when a game asks
// for it: smooth (anti-aliased) lines, a click mark after the text, and a text that is
// revealed a few characters at a time.
//
// A box keeps only the lines that some rectangle could bring onto the screen: the first line
// whose top lies below the screen even for the highest box ends what it keeps, so that a text
// or a list of any length costs no more than that. The lines after it are left out: setText
// lays no further, and addLine only counts them.
#pragma once

#include <SDL/SDL.h>
#include <SDL/SDL_ttf.h>

#include <cstdint>

struct GlyphCache;
struct LayerManager;

// Where a line lies in the layout and in the text it was laid out from.
struct TextBoxLine {
  int start;          // its first byte in the box's text; a line of addLine: the text's length
  int bytes;          // the bytes it draws
  int left, top;      // where its surface's top-left corner lies from the line's place
  int width, height;  // its place in the layout: the size of the plain line
};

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
  // What the reader comforts add. A game without them leaves revealed at -1, markerVisible
  // at 0 and every line where its plain surface lies.
  TextBoxLine* lineInfo;  // one per line, owned
  int lineInfoCapacity;
  char* text;  // a copy of the text of the last setText, owned; null: none kept
  int textBytes;
  int revealed;             // the bytes of the text shown; -1: all of it
  int cutLine;              // the first line not shown whole; -1: none
  SDL_Surface* cutSurface;  // that line drawn up to the cut, owned; null: nothing of it
  TextBoxLine cutInfo;      // where cutSurface lies
  int markerVisible;
  // How far the kept lines reach: the next line's top, whether they reach where no
  // rectangle shows a line (later lines are left out), and how many lines addLine left out.
  int linesHeight;
  int full;
  int linesLeftOut;
  // A panel of one colour behind the box and a padding around it, laid over what lies under
  // at its opacity; null when the box has none (as every box of a game without the comfort).
  SDL_Surface* panel;  // owned
  int panelPadding;
  uint32_t panelColour;
  int panelOpacity;
  // A picture drawn at the box's top-left corner under its lines (a save's, on the screen of
  // the slots), owned; null: none, as for every box of a game that shows none.
  SDL_Surface* picture;
  // No line shown reaches below this row of the screen (the quick menu's row lies there); -1,
  // as for every box of a game without it: lines as far as the box's height shows them.
  int lineFloor;
};

TextBox* createTextBox(LayerManager* manager, int16_t x, int16_t y, uint16_t width,
                       uint16_t height);
void setTextBoxRect(LayerManager* manager, TextBox* box, int16_t x, int16_t y, uint16_t width,
                    uint16_t height);
int setTextBoxHidden(LayerManager* manager, TextBox* box, int hidden);
// Draws the box after every other box from now on, so that it shows over them where they
// overlap (the boxes are drawn newest first, each over the picture beneath it).
void raiseTextBox(LayerManager* manager, TextBox* box);
int setTranslucent(LayerManager* manager, TextBox* box, int on);
// Puts a panel behind the box: colour 0xRRGGBB at opacity 0 to 255, reaching padding pixels
// beyond the box on every side, and following the box when its rectangle changes. 1 when the
// box has its panel, 0 when it could not be made (the box is then drawn as before).
int setTextBoxPanel(LayerManager* manager, TextBox* box, uint32_t colour, int opacity, int padding);
void setText(LayerManager* manager, TextBox* box, const char* text);
void addLine(LayerManager* manager, TextBox* box, const char* text);
void clearTextBox(LayerManager* manager, TextBox* box);
void setHighlight(LayerManager* manager, TextBox* box, int index);
// Gives the box the picture to draw under its lines (null: none), which it frees with the old
// one or itself; a picture larger than the box shows only what the box covers.
void setTextBoxPicture(LayerManager* manager, TextBox* box, SDL_Surface* picture);
// From now on the box shows no line whose bottom would lie below the screen row floor, nor a
// click mark there; -1 lifts the bound.
void setTextBoxLineFloor(LayerManager* manager, TextBox* box, int floor);
int lineAt(const TextBox* box, int x, int y);
void drawTextBoxes(LayerManager* manager, SDL_Surface* target);
// Frees a box's lines and the box; the layer manager calls it for every box it owns.
void destroyTextBox(TextBox* box);
void invertRect(SDL_Surface* source, SDL_Rect* sourceRect, SDL_Surface* target,
                SDL_Rect* targetRect);

// From now on every line the boxes render is anti-aliased and drawn over the picture by its
// per-pixel alpha, with an edge (SmoothTextEdge: none, a shadow one pixel down and right, or
// an outline on every side) in the colour 0xRRGGBB. Lines rendered before keep their look, so
// a game switches it before its first text.
void setSmoothText(LayerManager* manager, int edge, uint32_t edgeColour);
// Shows or hides the mark that tells the reader a click is awaited: a small white triangle
// just after the box's last line shown, or at the start of the next line when it does not fit
// beside it. The mark never draws outside its box, so the caller blinks it by toggling this.
void setClickMarkerVisible(LayerManager* manager, TextBox* box, int visible);
// Shows only the first bytes of the text of the last setText, cut back to a whole UTF-8
// character: the lines before the cut whole, the line that holds it up to it, none after it.
// A negative count, which every setText and clearTextBox sets, shows the whole text. Each call
// renders at most the one line that holds the cut.
void setTextRevealed(LayerManager* manager, TextBox* box, int bytes);

// Whether a box of that height shows a line whose top lies top pixels below the box's top:
// it does while the top lies inside the box, its bottom edge included, so the last line shown
// may reach below the box.
inline bool lineTopShown(int top, int boxHeight) { return top <= boxHeight; }
// How many lines of one height a box of that height shows by that rule (height 0 or more,
// lineHeight more than 0).
inline int shownLineCount(int boxHeight, int lineHeight) { return boxHeight / lineHeight + 1; }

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
