// Text boxes. A box keeps its lines as surfaces rendered once, when the text is set, so that
// drawing a box is one restoring blit from the layer picture, an optional shade and one blit
// per line. Changes only mark the layer manager, by the rule written down beside
// markTextChanged; the next composition draws. Without a font the operations keep no lines,
// so the boxes draw only what lies beneath them. Lines are measured and drawn from the
// boxes' shared glyph cache, which gives the font library's own widths and surfaces without
// asking the library for a glyph twice.
#include "presentation/text_box.h"

#include <SDL/SDL_ttf.h>

#include <climits>
#include <cstddef>
#include <cstring>

#include "core/array_growth.h"
#include "core/engine_alloc.h"
#include "presentation/glyph_cache.h"
#include "presentation/layer_manager.h"
#include "presentation/text_measure.h"

namespace {

constexpr int kFirstLineCapacity = 8;
constexpr int kFirstLineBufferCapacity = 1000;
constexpr Uint8 kShadeAlpha = 100;

// TTF_RenderUTF8_Solid in white, drawn from the glyph cache where it can.
SDL_Surface* renderLine(LayerManager* manager, const char* text) {
  if (!manager->font) return nullptr;
  SDL_Color white = {255, 255, 255, 255};
  return renderTextSolid(manager->glyphCache, manager->font, text, white);
}

// Appends a rendered line; a null line (nothing rendered) adds nothing. Every added line
// drops the highlight. When the array cannot grow the line is freed and not added.
void appendLine(TextBox* box, SDL_Surface* line) {
  if (!line) return;
  if (!growArrayOf(&box->lines, &box->lineCapacity, box->lineCount + 1, kFirstLineCapacity)) {
    SDL_FreeSurface(line);
    return;
  }
  box->highlight = -1;
  box->lines[box->lineCount++] = line;
}

// Room in the shared line buffer for bytes and a terminating zero. False when it cannot grow.
bool reserveLineBuffer(LayerManager* manager, int bytes) {
  // No int capacity holds INT_MAX bytes and the zero after them.
  if (bytes == INT_MAX) return false;
  return growArrayOf(&manager->lineBuffer, &manager->lineBufferCapacity, bytes + 1,
                     kFirstLineBufferCapacity);
}

// Renders one line of the layout from p, which does not point at the end of the text. The
// number of bytes the layout moves on, or -1 when it has to stop.
int layOutLine(LayerManager* manager, TextBox* box, const char* p) {
  TextLine line = nextTextLineWith(manager->glyphCache, manager->font, p, box->width);
  if (line.advance < 0 || line.bytes == 0) return line.advance;
  if (!reserveLineBuffer(manager, line.bytes)) return -1;
  std::memcpy(manager->lineBuffer, p, static_cast<size_t>(line.bytes));
  manager->lineBuffer[line.bytes] = '\0';
  appendLine(box, renderLine(manager, manager->lineBuffer));
  return line.advance;
}

// Reads the pixel at (x, y) as stored; 0 outside the surface.
Uint32 readPixel(const SDL_Surface* surface, int x, int y) {
  if (x < 0 || y < 0 || x >= surface->w || y >= surface->h) return 0;
  int bytes = surface->format->BytesPerPixel;
  const Uint8* p = static_cast<const Uint8*>(surface->pixels) +
                   static_cast<ptrdiff_t>(y) * surface->pitch + static_cast<ptrdiff_t>(x) * bytes;
  switch (bytes) {
    case 1:
      return *p;
    case 2:
      return *reinterpret_cast<const Uint16*>(p);
    case 3:
      return static_cast<Uint32>(p[0]) | static_cast<Uint32>(p[1]) << 8 |
             static_cast<Uint32>(p[2]) << 16;
    default:
      return *reinterpret_cast<const Uint32*>(p);
  }
}

// Writes the pixel at (x, y); nothing outside the surface.
void writePixel(SDL_Surface* surface, int x, int y, Uint32 value) {
  if (x < 0 || y < 0 || x >= surface->w || y >= surface->h) return;
  int bytes = surface->format->BytesPerPixel;
  Uint8* p = static_cast<Uint8*>(surface->pixels) + static_cast<ptrdiff_t>(y) * surface->pitch +
             static_cast<ptrdiff_t>(x) * bytes;
  switch (bytes) {
    case 1:
      *p = static_cast<Uint8>(value);
      break;
    case 2:
      *reinterpret_cast<Uint16*>(p) = static_cast<Uint16>(value);
      break;
    case 3:
      p[0] = static_cast<Uint8>(value);
      p[1] = static_cast<Uint8>(value >> 8);
      p[2] = static_cast<Uint8>(value >> 16);
      break;
    default:
      *reinterpret_cast<Uint32*>(p) = value;
      break;
  }
}

// One box: restore the layer picture under it, shade it, draw its lines.
void drawTextBox(LayerManager* manager, TextBox* box, SDL_Surface* target) {
  SDL_Rect area = {box->x, box->y, box->width, box->height};
  SDL_Rect place = area;
  SDL_UpperBlit(manager->layerSurface, &area, target, &place);
  if (box->translucent) {
    SDL_SetAlpha(manager->shadeSurface, SDL_SRCALPHA, kShadeAlpha);
    place = area;
    SDL_UpperBlit(manager->shadeSurface, &area, target, &place);
  }
  int top = 0;
  for (int i = 0; i < box->lineCount; ++i) {
    if (box->height < top || box->y + top > SHRT_MAX) break;
    SDL_Surface* line = box->lines[i];
    SDL_Rect covered = {box->x, static_cast<Sint16>(box->y + top), 0, 0};
    SDL_UpperBlit(line, nullptr, target, &covered);
    if (i == box->highlight) {
      SDL_Rect source = covered;
      invertRect(target, &source, target, &covered);
    }
    top += line->h;
  }
}

}  // namespace

TextBox* createTextBox(LayerManager* manager, int16_t x, int16_t y, uint16_t width,
                       uint16_t height) {
  if (!manager) return nullptr;
  TextBox* box = static_cast<TextBox*>(engineCalloc(1, sizeof(TextBox)));
  if (!box) return nullptr;
  box->x = x;
  box->y = y;
  box->width = width;
  box->height = height;
  box->highlight = -1;
  // The boxes share one glyph cache; without it they ask the font library for every line.
  if (!manager->glyphCache) {
    manager->glyphCache = createGlyphCache(kGlyphCacheGlyphs, kGlyphCacheBytes);
  }
  box->next = manager->textBoxList;
  if (box->next) box->next->previous = box;
  manager->textBoxList = box;
  markTextChanged(manager);
  return box;
}

void destroyTextBox(TextBox* box) {
  if (!box) return;
  for (int i = 0; i < box->lineCount; ++i) SDL_FreeSurface(box->lines[i]);
  engineFree(box->lines);
  engineFree(box);
}

void setTextBoxRect(LayerManager* manager, TextBox* box, int16_t x, int16_t y, uint16_t width,
                    uint16_t height) {
  if (!manager || !box) return;
  box->x = x;
  box->y = y;
  box->width = width;
  box->height = height;
  markWholePicture(manager);
}

int setTextBoxHidden(LayerManager* manager, TextBox* box, int hidden) {
  if (!manager || !box) return 0;
  box->hidden = hidden;
  markTextChanged(manager);
  return 1;
}

int setTranslucent(LayerManager* manager, TextBox* box, int on) {
  if (!manager || !box) return 0;
  box->translucent = on;
  markTextChanged(manager);
  return 1;
}

TextLine nextTextLine(TTF_Font* font, const char* p, int width) {
  return nextTextLineWith(nullptr, font, p, width);
}

TextLine nextTextLineWith(GlyphCache* cache, TTF_Font* font, const char* p, int width) {
  int count = measureTextWith(cache, font, p, width);
  if (count < 0) return {0, -1};
  if (count == 0) return {0, 1};  // not even one character fits: skip a byte
  const char* newline = static_cast<const char*>(std::memchr(p, '\n', count));
  int bytes = newline ? static_cast<int>(newline - p) : count;
  // Blanks that end a line hang: they are not drawn. A line of blanks alone stays, as the
  // way to leave a line empty.
  int drawn = bytes;
  while (drawn > 0 && (p[drawn - 1] == ' ' || p[drawn - 1] == '\t')) --drawn;
  return {drawn > 0 ? drawn : bytes, count};
}

void setText(LayerManager* manager, TextBox* box, const char* text) {
  if (!manager || !box) return;
  clearTextBox(manager, box);
  if (text && manager->font) {
    const char* p = text;
    while (*p) {
      int advance = layOutLine(manager, box, p);
      if (advance < 0) break;
      p += advance;
    }
  }
  markTextChanged(manager);
}

void addLine(LayerManager* manager, TextBox* box, const char* text) {
  if (!manager || !box) return;
  if (text) appendLine(box, renderLine(manager, text));
  markTextChanged(manager);
}

void clearTextBox(LayerManager* manager, TextBox* box) {
  if (!manager || !box) return;
  for (int i = 0; i < box->lineCount; ++i) SDL_FreeSurface(box->lines[i]);
  box->lineCount = 0;
  box->highlight = -1;
}

void setHighlight(LayerManager* manager, TextBox* box, int index) {
  if (!manager || !box) return;
  box->highlight = index;
  markTextChanged(manager);
}

int lineAt(const TextBox* box, int x, int y) {
  if (!box) return -1;
  int top = box->y;
  for (int i = 0; i < box->lineCount; ++i) {
    const SDL_Surface* line = box->lines[i];
    if (box->x <= x && x < box->x + line->w && top <= y && y < top + line->h) return i;
    top += line->h;
  }
  return -1;
}

void drawTextBoxes(LayerManager* manager, SDL_Surface* target) {
  if (!manager || !target) return;
  for (TextBox* box = manager->textBoxList; box; box = box->next) {
    if (!box->hidden) drawTextBox(manager, box, target);
  }
  manager->textChanged = 0;
}

void invertRect(SDL_Surface* source, SDL_Rect* sourceRect, SDL_Surface* target,
                SDL_Rect* targetRect) {
  if (!source || !target) return;
  SDL_Rect from =
      sourceRect ? *sourceRect
                 : SDL_Rect{0, 0, static_cast<Uint16>(source->w), static_cast<Uint16>(source->h)};
  int toX = targetRect ? targetRect->x : 0;
  int toY = targetRect ? targetRect->y : 0;
  int width = from.w, height = from.h;
  if (toX + width > target->w) width = target->w - toX > 0 ? target->w - toX : 0;
  if (toY + height > target->h) height = target->h - toY > 0 ? target->h - toY : 0;
  if (SDL_LockSurface(source) < 0) return;
  if (SDL_LockSurface(target) < 0) {
    SDL_UnlockSurface(source);
    return;
  }
  for (int j = 0; j < height; ++j) {
    for (int i = 0; i < width; ++i) {
      writePixel(target, toX + i, toY + j, ~readPixel(source, from.x + i, from.y + j));
    }
  }
  SDL_UnlockSurface(target);
  SDL_UnlockSurface(source);
  if (targetRect) {
    *targetRect = {static_cast<Sint16>(toX), static_cast<Sint16>(toY), static_cast<Uint16>(width),
                   static_cast<Uint16>(height)};
  }
}
