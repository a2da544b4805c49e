// Text boxes. A box keeps its lines as surfaces rendered once, when the text is set, so that
// drawing a box is one restoring blit from the layer picture, an optional shade and one blit
// per line. Changes only mark the layer manager, by the rule written down beside
// markTextChanged; the next composition draws. Without a font the operations keep no lines,
// so the boxes draw only what lies beneath them. Lines are measured and drawn from the
// boxes' shared glyph cache, which gives the font library's own widths and surfaces without
// asking the library for a glyph twice.
//
// Beside each line a box notes where it lies: its bytes in the text it was laid out from, and
// its place, which is the plain line's size even where a smooth line's edge widens the
// surface. The notes serve the reader comforts. A revealed text keeps the whole lines and,
// for the line that holds the cut, one more surface rendered up to the cut, so that stepping
// the cut renders one partial line and drawing stays a blit per line. The click mark is drawn
// last, inside the box, so that the restoring blit of the next drawing always wipes it.
//
// A box lies at most SHRT_MIN above the screen's top, so a line whose top lies further down
// than that and the screen's height can never be drawn onto the screen nor lie under the
// pointer, whatever rectangle the box gets later. The first such line ends what a box keeps:
// setText stops its layout there and keeps its text only as far, and addLine counts the lines
// past it without rendering them. Keeping that one line still places the click mark after it,
// off the screen, where it lay after the last of all the lines. So a message of megabytes or a
// list of a hundred thousand choices costs what a few screens of lines cost.
#include "presentation/text_box.h"

#include <SDL/SDL_ttf.h>

#include <algorithm>
#include <climits>
#include <cstddef>
#include <cstring>

#include "core/array_growth.h"
#include "core/engine_alloc.h"
#include "core/utf8_text.h"
#include "presentation/glyph_cache.h"
#include "presentation/layer_manager.h"
#include "presentation/text_measure.h"
#include "presentation/text_style.h"
#include "script/comforts.h"

namespace {

constexpr int kFirstLineCapacity = 8;
constexpr int kFirstLineBufferCapacity = 1000;
constexpr Uint8 kShadeAlpha = 100;
// A line whose top lies this far down is below the screen for every box, with room for the
// click mark and a smooth line's edge above it.
constexpr int kFarthestTop = -SHRT_MIN + kScreenHeight + 2 * kClickMarkSize;

// The line in the manager's style, drawn from the glyph cache where it can: plain, that is
// TTF_RenderUTF8_Solid in white, unless the game asked for smooth text.
StyledLine renderLine(LayerManager* manager, const char* text) {
  return renderStyledLine(manager->glyphCache, manager->font, text, manager->textStyle);
}

// Appends a rendered line, made from the bytes at start; a line without a surface (nothing
// rendered) adds nothing. Every added line drops the highlight. When the arrays cannot grow
// the line is freed and not added. A line whose top lies where no box shows it fills the box.
void appendLine(TextBox* box, const StyledLine& line, int start, int bytes) {
  if (!line.surface) return;
  int needed = box->lineCount + 1;
  if (!growArrayOf(&box->lines, &box->lineCapacity, needed, kFirstLineCapacity) ||
      !growArrayOf(&box->lineInfo, &box->lineInfoCapacity, needed, kFirstLineCapacity)) {
    SDL_FreeSurface(line.surface);
    return;
  }
  box->highlight = -1;
  box->lineInfo[box->lineCount] = {start, bytes, line.left, line.top, line.width, line.height};
  box->lines[box->lineCount++] = line.surface;
  if (box->linesHeight >= kFarthestTop) box->full = 1;
  box->linesHeight += line.height;
}

// A line added to a full box: it lies where no box shows it, so it is only counted. An empty
// text renders to nothing and adds no line.
void leaveOut(TextBox* box, const char* text) {
  if (!text[0]) return;
  box->highlight = -1;
  if (box->linesLeftOut < INT_MAX) ++box->linesLeftOut;
}

// Keeps the first bytes of text for revealing; without the copy the text shows whole.
void keepText(TextBox* box, const char* text, size_t bytes) {
  if (bytes >= static_cast<size_t>(INT_MAX)) return;
  box->text = static_cast<char*>(engineMalloc(bytes + 1));
  if (!box->text) return;
  std::memcpy(box->text, text, bytes);
  box->text[bytes] = '\0';
  box->textBytes = static_cast<int>(bytes);
}

void dropCut(TextBox* box) {
  if (box->cutSurface) SDL_FreeSurface(box->cutSurface);
  box->cutSurface = nullptr;
  box->cutLine = -1;
}

// Forgets the kept text and shows everything again.
void dropText(TextBox* box) {
  dropCut(box);
  engineFree(box->text);
  box->text = nullptr;
  box->textBytes = 0;
  box->revealed = -1;
}

// Room in the shared line buffer for bytes and a terminating zero. False when it cannot grow.
bool reserveLineBuffer(LayerManager* manager, int bytes) {
  // No int capacity holds INT_MAX bytes and the zero after them.
  if (bytes == INT_MAX) return false;
  return growArrayOf(&manager->lineBuffer, &manager->lineBufferCapacity, bytes + 1,
                     kFirstLineBufferCapacity);
}

// Renders the bytes at p as one line, by way of the shared line buffer; the line has no
// surface when the buffer cannot grow.
StyledLine renderBytes(LayerManager* manager, const char* p, int bytes) {
  if (!reserveLineBuffer(manager, bytes)) return StyledLine{};
  std::memcpy(manager->lineBuffer, p, static_cast<size_t>(bytes));
  manager->lineBuffer[bytes] = '\0';
  return renderLine(manager, manager->lineBuffer);
}

// Renders one line of the layout of text from p, which does not point at the end of the text.
// The number of bytes the layout moves on, or -1 when it has to stop.
int layOutLine(LayerManager* manager, TextBox* box, const char* text, const char* p) {
  TextLine line = nextTextLineWith(manager->glyphCache, manager->font, p, box->width);
  if (line.advance < 0 || line.bytes == 0) return line.advance;
  if (!reserveLineBuffer(manager, line.bytes)) return -1;
  int start = static_cast<int>(p - text);
  appendLine(box, renderBytes(manager, p, line.bytes), start, line.bytes);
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

bool fitsPosition(int value) { return value >= SHRT_MIN && value <= SHRT_MAX; }

// Blits one line surface with its top-left corner at (x, y), inverted when highlighted: the
// inverse of anti-aliased glyphs over a picture is the same glyphs in the inverse colour over
// the inverse picture, so a smooth line reads as clearly as a plain one.
void drawLine(SDL_Surface* line, int x, int y, bool highlighted, SDL_Surface* target) {
  if (!fitsPosition(x) || !fitsPosition(y)) return;
  SDL_Rect covered = {static_cast<Sint16>(x), static_cast<Sint16>(y), 0, 0};
  SDL_UpperBlit(line, nullptr, target, &covered);
  if (highlighted) {
    SDL_Rect source = covered;
    invertRect(target, &source, target, &covered);
  }
}

// Whether a line whose bottom lies bottom pixels below the box's top stays above its floor.
bool aboveFloor(const TextBox* box, int bottom) {
  return box->lineFloor < 0 || box->y + bottom <= box->lineFloor;
}

// The box's rectangle for the click mark: cut at its floor, when it has one above its bottom.
SDL_Rect markArea(const TextBox* box) {
  int height = box->height;
  if (box->lineFloor >= 0) height = std::clamp(box->lineFloor - box->y, 0, height);
  return {box->x, box->y, box->width, static_cast<Uint16>(height)};
}

// Where a line lies within its box.
struct LinePlace {
  int top, width, height;
};

// Walks the lines a drawing of the box shows, in order, as far as they are revealed: for each,
// its index, its surface, where the surface's top-left corner goes and its place. The one walk
// by which the box is drawn and by which its extent is measured.
template <typename Visit>
void forEachShownLine(const TextBox* box, Visit visit) {
  int top = 0;
  for (int i = 0; i < box->lineCount; ++i) {
    if (!lineTopShown(top, box->height) || box->y + top > SHRT_MAX) break;
    bool cut = i == box->cutLine;
    SDL_Surface* line = cut ? box->cutSurface : box->lines[i];
    const TextBoxLine& info = cut ? box->cutInfo : box->lineInfo[i];
    if (!aboveFloor(box, top + info.height)) break;
    if (line) {
      visit(i, line, box->x + info.left, box->y + top + info.top,
            LinePlace{top, info.width, info.height});
    }
    if (cut) break;
    top += info.height;
  }
}

// The place of the last line shown; false when none is.
bool lastShownLine(const TextBox* box, LinePlace* last) {
  bool shown = false;
  forEachShownLine(box, [&](int, SDL_Surface*, int, int, const LinePlace& place) {
    *last = place;
    shown = true;
  });
  return shown;
}

struct Corner {
  int x, y;
};

// Where the click mark goes: after the last line shown, or at the start of the next line when
// it would leave the box; at the box's top-left corner when no line is shown.
Corner markerCorner(const LayerManager* manager, const TextBox* box, const LinePlace* last) {
  int height = manager->font ? TTF_FontHeight(manager->font) : kClickMarkSize;
  LinePlace place = last ? *last : LinePlace{0, 0, height};
  int x = last ? box->x + place.width + 2 : box->x;
  if (x + kClickMarkSize > box->x + box->width) {
    x = box->x;
    place.top += place.height;
  }
  return {x, box->y + place.top + (place.height - kClickMarkSize) / 2};
}

void drawMarker(LayerManager* manager, TextBox* box, const LinePlace* last, SDL_Surface* target) {
  Corner corner = markerCorner(manager, box, last);
  SDL_Rect inside = markArea(box);
  drawClickMark(target, corner.x, corner.y, inside, manager->textStyle);
}

// A rectangle of the screen grown piece by piece, in ints so that no sum wraps; cut to the
// screen when it is taken.
struct Extent {
  long long left, top, right, bottom;
  bool any;
};

void include(Extent* extent, long long x, long long y, long long width, long long height) {
  if (width <= 0 || height <= 0) return;
  if (!extent->any) {
    *extent = {x, y, x + width, y + height, true};
    return;
  }
  extent->left = std::min(extent->left, x);
  extent->top = std::min(extent->top, y);
  extent->right = std::max(extent->right, x + width);
  extent->bottom = std::max(extent->bottom, y + height);
}

// The extent on the screen; empty when it lies outside it.
SDL_Rect onScreen(const Extent& extent) {
  if (!extent.any) return {0, 0, 0, 0};
  long long left = std::max(extent.left, 0LL), top = std::max(extent.top, 0LL);
  long long right = std::min<long long>(extent.right, kScreenWidth);
  long long bottom = std::min<long long>(extent.bottom, kScreenHeight);
  if (right <= left || bottom <= top) return {0, 0, 0, 0};
  return {static_cast<Sint16>(left), static_cast<Sint16>(top), static_cast<Uint16>(right - left),
          static_cast<Uint16>(bottom - top)};
}

// Where the box's panel lies: the box grown by the padding, as far as positions allow.
SDL_Rect panelArea(const TextBox* box) {
  int left = std::max(box->x - box->panelPadding, SHRT_MIN);
  int top = std::max(box->y - box->panelPadding, SHRT_MIN);
  return {static_cast<Sint16>(left), static_cast<Sint16>(top), static_cast<Uint16>(box->panel->w),
          static_cast<Uint16>(box->panel->h)};
}

// Every pixel of the screen a drawing of the box touches: what it restores, which holds the
// click mark (drawn only inside the box), and its lines as far as they are revealed (a line
// may reach past the box's bottom). A hidden box touches none.
SDL_Rect drawnExtent(const LayerManager* manager, const TextBox* box) {
  Extent extent = {0, 0, 0, 0, false};
  if (box->hidden) return onScreen(extent);
  long long reach = edgeReach(manager->textStyle);
  include(&extent, static_cast<long long>(box->x) - reach, static_cast<long long>(box->y) - reach,
          static_cast<long long>(box->width) + 2 * reach,
          static_cast<long long>(box->height) + 2 * reach);
  if (box->panel) {
    SDL_Rect panel = panelArea(box);
    include(&extent, panel.x, panel.y, panel.w, panel.h);
  }
  forEachShownLine(box, [&](int, SDL_Surface* line, int x, int y, const LinePlace&) {
    include(&extent, x, y, line->w, line->h);
  });
  return onScreen(extent);
}

// The click mark's pixels with their edge, within the box.
SDL_Rect markerExtent(const LayerManager* manager, const TextBox* box) {
  LinePlace last = {};
  bool shown = lastShownLine(box, &last);
  Corner corner = markerCorner(manager, box, shown ? &last : nullptr);
  int reach = edgeReach(manager->textStyle);
  SDL_Rect inside = markArea(box);
  long long left = std::max<long long>(static_cast<long long>(corner.x) - reach, inside.x);
  long long top = std::max<long long>(static_cast<long long>(corner.y) - reach, inside.y);
  long long right = std::min<long long>(static_cast<long long>(corner.x) + kClickMarkSize + reach,
                                        static_cast<long long>(inside.x) + inside.w);
  long long bottom = std::min<long long>(static_cast<long long>(corner.y) + kClickMarkSize + reach,
                                         static_cast<long long>(inside.y) + inside.h);
  Extent extent = {0, 0, 0, 0, false};
  include(&extent, left, top, right - left, bottom - top);
  return onScreen(extent);
}

// The box's rectangle grown by the reach of the lines' edges on every side, as far as positions
// and sizes allow: the edges of glyphs at the box's sides lie one pixel outside it, and the
// next drawing must wipe them as well.
SDL_Rect aroundEdges(SDL_Rect area, int reach) {
  if (reach == 0) return area;
  int left = area.x - reach >= SHRT_MIN ? area.x - reach : area.x;
  int top = area.y - reach >= SHRT_MIN ? area.y - reach : area.y;
  int width = area.w + (area.x - left) + reach, height = area.h + (area.y - top) + reach;
  return {static_cast<Sint16>(left), static_cast<Sint16>(top),
          static_cast<Uint16>(width <= USHRT_MAX ? width : USHRT_MAX),
          static_cast<Uint16>(height <= USHRT_MAX ? height : USHRT_MAX)};
}

// The smallest rectangle that holds both.
SDL_Rect unionOf(const SDL_Rect& a, const SDL_Rect& b) {
  int left = std::min(a.x, b.x), top = std::min(a.y, b.y);
  int right = std::max(a.x + a.w, b.x + b.w), bottom = std::max(a.y + a.h, b.y + b.h);
  return {static_cast<Sint16>(left), static_cast<Sint16>(top),
          static_cast<Uint16>(std::min(right - left, USHRT_MAX)),
          static_cast<Uint16>(std::min(bottom - top, USHRT_MAX))};
}

// The panel at the box's size and padding, in the layer picture's format; false when it
// cannot be made, and the box then has none.
bool makePanel(LayerManager* manager, TextBox* box) {
  SDL_FreeSurface(box->panel);
  box->panel = nullptr;
  const SDL_PixelFormat* format = manager->layerSurface ? manager->layerSurface->format : nullptr;
  if (!format) return false;
  long long width = static_cast<long long>(box->width) + 2LL * box->panelPadding;
  long long height = static_cast<long long>(box->height) + 2LL * box->panelPadding;
  if (width > USHRT_MAX || height > USHRT_MAX) return false;
  box->panel = SDL_CreateRGBSurface(SDL_SWSURFACE, static_cast<int>(width),
                                    static_cast<int>(height), format->BitsPerPixel, format->Rmask,
                                    format->Gmask, format->Bmask, format->Amask);
  if (!box->panel) return false;
  uint32_t colour = box->panelColour;
  SDL_FillRect(box->panel, nullptr,
               SDL_MapRGB(box->panel->format, static_cast<Uint8>(colour >> 16),
                          static_cast<Uint8>(colour >> 8), static_cast<Uint8>(colour)));
  SDL_SetAlpha(box->panel, SDL_SRCALPHA, static_cast<Uint8>(box->panelOpacity));
  return true;
}

// One box: restore the layer picture under it and its panel, lay the panel over it, shade it,
// draw its lines as far as they are revealed, then the click mark.
void drawTextBox(LayerManager* manager, TextBox* box, SDL_Surface* target) {
  SDL_Rect area = {box->x, box->y, box->width, box->height};
  SDL_Rect restored = aroundEdges(area, edgeReach(manager->textStyle));
  if (box->panel) restored = unionOf(restored, panelArea(box));
  SDL_Rect place = restored;
  SDL_UpperBlit(manager->layerSurface, &restored, target, &place);
  if (box->panel) {
    place = panelArea(box);
    SDL_UpperBlit(box->panel, nullptr, target, &place);
  }
  if (box->translucent) {
    SDL_SetAlpha(manager->shadeSurface, SDL_SRCALPHA, kShadeAlpha);
    place = area;
    SDL_UpperBlit(manager->shadeSurface, &area, target, &place);
  }
  if (box->picture) {
    SDL_Rect part = {0, 0, box->width, box->height};
    place = area;
    SDL_UpperBlit(box->picture, &part, target, &place);
  }
  LinePlace last = {};
  bool shown = false;
  forEachShownLine(box, [&](int i, SDL_Surface* line, int x, int y, const LinePlace& place) {
    drawLine(line, x, y, i == box->highlight, target);
    last = place;
    shown = true;
  });
  if (box->markerVisible) drawMarker(manager, box, shown ? &last : nullptr, target);
}

// The revealed byte count as it is kept: cut back to the start of a UTF-8 character, or -1
// when it shows the whole text (or no text is kept to count in).
int revealedCount(const TextBox* box, int bytes) {
  if (bytes < 0 || !box->text || bytes >= box->textBytes) return -1;
  return static_cast<int>(utf8WholeLength(box->text, static_cast<size_t>(bytes)));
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
  box->revealed = -1;
  box->cutLine = -1;
  box->lineFloor = -1;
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
  engineFree(box->lineInfo);
  dropText(box);
  SDL_FreeSurface(box->panel);
  if (box->picture) SDL_FreeSurface(box->picture);
  engineFree(box);
}

void setTextBoxRect(LayerManager* manager, TextBox* box, int16_t x, int16_t y, uint16_t width,
                    uint16_t height) {
  if (!manager || !box) return;
  box->x = x;
  box->y = y;
  box->width = width;
  box->height = height;
  if (box->panel) (void)makePanel(manager, box);
  markWholePicture(manager);
}

int setTextBoxHidden(LayerManager* manager, TextBox* box, int hidden) {
  if (!manager || !box) return 0;
  // A panel reaches beyond the box, where the drawing of a box shown again does not wipe; a
  // panel that goes takes the picture under it with it.
  if (box->panel && hidden && !box->hidden) markWholePicture(manager);
  box->hidden = hidden;
  markTextChanged(manager);
  return 1;
}

int setTextBoxPanel(LayerManager* manager, TextBox* box, uint32_t colour, int opacity,
                    int padding) {
  if (!manager || !box || padding < 0) return 0;
  box->panelColour = colour & 0xFFFFFF;
  box->panelOpacity = std::clamp(opacity, 0, 255);
  box->panelPadding = padding;
  bool made = makePanel(manager, box);
  markWholePicture(manager);
  return made ? 1 : 0;
}

void raiseTextBox(LayerManager* manager, TextBox* box) {
  if (!manager || !box || !box->next) return;
  if (box->previous) {
    box->previous->next = box->next;
  } else {
    manager->textBoxList = box->next;
  }
  box->next->previous = box->previous;
  TextBox* last = box->next;
  while (last->next) last = last->next;
  last->next = box;
  box->previous = last;
  box->next = nullptr;
  markTextChanged(manager);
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
    while (*p && !box->full) {
      // A newline that starts a line ends an empty one, which adds nothing.
      if (*p == '\n') {
        p += std::strspn(p, "\n");
        continue;
      }
      int advance = layOutLine(manager, box, text, p);
      if (advance < 0) break;
      p += advance;
    }
    // No cut past where the layout stopped could show, so the text is kept only as far.
    keepText(box, text, static_cast<size_t>(p - text));
  }
  markTextChanged(manager);
}

void addLine(LayerManager* manager, TextBox* box, const char* text) {
  if (!manager || !box) return;
  if (text && box->full) {
    leaveOut(box, text);
  } else if (text) {
    appendLine(box, renderLine(manager, text), box->textBytes, 0);
  }
  markTextChanged(manager);
}

void clearTextBox(LayerManager* manager, TextBox* box) {
  if (!manager || !box) return;
  for (int i = 0; i < box->lineCount; ++i) SDL_FreeSurface(box->lines[i]);
  box->lineCount = 0;
  box->highlight = -1;
  box->linesHeight = 0;
  box->full = 0;
  box->linesLeftOut = 0;
  dropText(box);
}

void setHighlight(LayerManager* manager, TextBox* box, int index) {
  if (!manager || !box) return;
  box->highlight = index;
  markTextChanged(manager);
}

void setTextBoxPicture(LayerManager* manager, TextBox* box, SDL_Surface* picture) {
  if (!manager || !box) {
    if (picture) SDL_FreeSurface(picture);
    return;
  }
  if (box->picture) SDL_FreeSurface(box->picture);
  box->picture = picture;
  markTextChanged(manager);
}

void setTextBoxLineFloor(LayerManager* manager, TextBox* box, int floor) {
  if (!manager || !box) return;
  box->lineFloor = floor < 0 ? -1 : floor;
  markWholePicture(manager);
}

int lineAt(const TextBox* box, int x, int y) {
  if (!box) return -1;
  int top = box->y;
  for (int i = 0; i < box->lineCount; ++i) {
    const TextBoxLine& line = box->lineInfo[i];
    if (!aboveFloor(box, top - box->y + line.height)) break;
    if (box->x <= x && x < box->x + line.width && top <= y && y < top + line.height) return i;
    top += line.height;
  }
  return -1;
}

void drawTextBoxes(LayerManager* manager, SDL_Surface* target) {
  if (!manager || !target) return;
  for (TextBox* box = manager->textBoxList; box; box = box->next) {
    if (!box->hidden) drawTextBox(manager, box, target);
  }
  manager->textChanged = 0;
  manager->textAreaChanged = 0;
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

void setSmoothText(LayerManager* manager, int edge, uint32_t edgeColour) {
  if (!manager) return;
  bool known = edge == EdgeShadow || edge == EdgeOutline;
  manager->textStyle = {1, known ? edge : EdgeNone, edgeColour & 0xFFFFFFu};
  markTextChanged(manager);
}

void setClickMarkerVisible(LayerManager* manager, TextBox* box, int visible) {
  if (!manager || !box) return;
  int on = visible ? 1 : 0;
  if (box->markerVisible == on) return;
  box->markerVisible = on;
  // Only the mark's own pixels change, so only they are drawn again.
  if (!box->hidden) markTextAreaChanged(manager, markerExtent(manager, box));
}

namespace {

// Sets the cut for a revealed count (-1: none) and renders the line that holds it.
void cutAt(LayerManager* manager, TextBox* box, int count) {
  if (count < 0) return;
  // The first line that ends after the cut holds it; a cut among the blanks or the newline
  // after a line shows that line whole.
  int line = 0;
  while (line < box->lineCount && box->lineInfo[line].start + box->lineInfo[line].bytes <= count) {
    ++line;
  }
  if (line == box->lineCount) return;
  box->cutLine = line;
  const TextBoxLine& info = box->lineInfo[line];
  if (count <= info.start) return;
  StyledLine cut = renderBytes(manager, box->text + info.start, count - info.start);
  box->cutSurface = cut.surface;
  box->cutInfo = {info.start, count - info.start, cut.left, cut.top, cut.width, cut.height};
}

}  // namespace

void setTextRevealed(LayerManager* manager, TextBox* box, int bytes) {
  if (!manager || !box) return;
  int count = revealedCount(box, bytes);
  if (count == box->revealed) return;
  // What changes lies within what the box drew before and what it draws now.
  markTextAreaChanged(manager, drawnExtent(manager, box));
  dropCut(box);
  box->revealed = count;
  cutAt(manager, box, count);
  markTextAreaChanged(manager, drawnExtent(manager, box));
}
