// Line styles. A plain line is exactly what the engine has always drawn: TTF_RenderUTF8_Solid
// in white, from the glyph cache. A smooth line is TTF_RenderUTF8_Blended in white from the
// same cache; an edge is laid under its glyphs on a surface one pixel larger to the right and
// below (the shadow, the glyphs' coverage moved by one pixel down and right) or on every side
// (the outline, the glyphs' coverage grown by one pixel: at each pixel the strongest coverage
// among it and its eight neighbours). Where both cover a pixel the glyph lies over the edge, so
// the result is the glyph drawn over its edge, kept as one surface with straight alpha that a
// single blit lays over the picture.
#include "presentation/text_style.h"

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <iterator>

#include "core/engine_alloc.h"
#include "presentation/glyph_cache.h"
#include "script/comforts.h"

namespace {

constexpr SDL_Color kWhite = {255, 255, 255, 255};

struct Offset {
  int dx, dy;
};
constexpr Offset kShadow[] = {{1, 1}};
constexpr Offset kOutline[] = {{-1, -1}, {0, -1}, {1, -1}, {-1, 0},
                               {1, 0},   {-1, 1}, {0, 1},  {1, 1}};

bool hasEdge(const TextStyle& style) {
  return style.smooth && (style.edge == EdgeShadow || style.edge == EdgeOutline);
}

// The positions, relative to a glyph pixel, that its edge covers.
const Offset* edgeOffsets(int edge, int* count) {
  if (edge == EdgeOutline) {
    *count = static_cast<int>(std::size(kOutline));
    return kOutline;
  }
  *count = static_cast<int>(std::size(kShadow));
  return kShadow;
}

Uint32 pixelOf(const SDL_Surface* surface, int x, int y) {
  const auto* row =
      static_cast<const Uint8*>(surface->pixels) + static_cast<ptrdiff_t>(y) * surface->pitch;
  return reinterpret_cast<const Uint32*>(row)[x];
}

int alphaOf(const SDL_Surface* surface, int x, int y) {
  if (x < 0 || y < 0 || x >= surface->w || y >= surface->h) return 0;
  const SDL_PixelFormat* format = surface->format;
  return static_cast<int>((pixelOf(surface, x, y) & format->Amask) >> format->Ashift);
}

int channel(Uint32 pixel, Uint32 mask, Uint8 shift) {
  return static_cast<int>((pixel & mask) >> shift);
}

// The glyph (colour c at alpha a) over the edge (colour e at alpha b), with straight alpha.
Uint32 overEdge(const SDL_PixelFormat* format, Uint32 glyph, int a, uint32_t edgeColour, int b) {
  int weight = b * (255 - a);  // the edge's share, in 255ths of the glyph's
  int total = a * 255 + weight;
  if (total == 0) return 0;
  auto mix = [&](int c, int e) { return (c * a * 255 + e * weight + total / 2) / total; };
  int r =
      mix(channel(glyph, format->Rmask, format->Rshift), static_cast<int>(edgeColour >> 16 & 255));
  int g =
      mix(channel(glyph, format->Gmask, format->Gshift), static_cast<int>(edgeColour >> 8 & 255));
  int bl = mix(channel(glyph, format->Bmask, format->Bshift), static_cast<int>(edgeColour & 255));
  int alpha = (total + 127) / 255;
  return static_cast<Uint32>(r) << format->Rshift | static_cast<Uint32>(g) << format->Gshift |
         static_cast<Uint32>(bl) << format->Bshift | static_cast<Uint32>(alpha) << format->Ashift;
}

// Lays the glyphs' coverage onto the grid of the edged surface, width x height, with the glyph
// pixel (x, y) at (x + margin, y + margin), and makes the edge's coverage on the same grid: the
// glyphs' moved one pixel down and right for a shadow, grown by one pixel on every side for an
// outline (a largest of three along the rows, then along the columns). spread is work space.
void makePlanes(SDL_Surface* glyphs, int edge, int margin, int width, int height, Uint8* glyph,
                Uint8* spread, Uint8* edgePlane) {
  auto at = [width](int x, int y) { return static_cast<ptrdiff_t>(y) * width + x; };
  std::memset(glyph, 0, static_cast<size_t>(at(0, height)));
  for (int y = 0; y < glyphs->h; ++y) {
    for (int x = 0; x < glyphs->w; ++x) {
      glyph[at(x + margin, y + margin)] = static_cast<Uint8>(alphaOf(glyphs, x, y));
    }
  }
  auto largest = [](Uint8 a, Uint8 b, Uint8 c) { return std::max(a, std::max(b, c)); };
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      if (edge != EdgeOutline) {
        edgePlane[at(x, y)] = x > 0 && y > 0 ? glyph[at(x - 1, y - 1)] : 0;
        continue;
      }
      Uint8 left = x > 0 ? glyph[at(x - 1, y)] : 0;
      Uint8 right = x + 1 < width ? glyph[at(x + 1, y)] : 0;
      spread[at(x, y)] = largest(left, glyph[at(x, y)], right);
    }
  }
  if (edge != EdgeOutline) return;
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      Uint8 above = y > 0 ? spread[at(x, y - 1)] : 0;
      Uint8 below = y + 1 < height ? spread[at(x, y + 1)] : 0;
      edgePlane[at(x, y)] = largest(above, spread[at(x, y)], below);
    }
  }
}

// The blended line with its edge under it, on a surface grown by the edge; null when the line
// is not a 32-bit surface with alpha or memory is short.
SDL_Surface* withEdge(SDL_Surface* glyphs, int edge, uint32_t edgeColour) {
  const SDL_PixelFormat* format = glyphs->format;
  if (format->BytesPerPixel != 4 || !format->Amask) return nullptr;
  int margin = edge == EdgeOutline ? 1 : 0;
  int width = glyphs->w + margin + 1, height = glyphs->h + margin + 1;
  size_t cells = static_cast<size_t>(width) * static_cast<size_t>(height);
  auto* planes = static_cast<Uint8*>(engineMalloc(cells * 3));
  if (!planes) return nullptr;
  SDL_Surface* edged = SDL_CreateRGBSurface(SDL_SWSURFACE, width, height, 32, format->Rmask,
                                            format->Gmask, format->Bmask, format->Amask);
  if (!edged || SDL_LockSurface(glyphs) < 0) {
    if (edged) SDL_FreeSurface(edged);
    engineFree(planes);
    return nullptr;
  }
  Uint8* glyph = planes;
  Uint8* edgePlane = planes + cells;
  makePlanes(glyphs, edge, margin, width, height, glyph, planes + 2 * cells, edgePlane);
  for (int y = 0; y < height; ++y) {
    auto* row = reinterpret_cast<Uint32*>(static_cast<Uint8*>(edged->pixels) +
                                          static_cast<ptrdiff_t>(y) * edged->pitch);
    const Uint8* a = glyph + static_cast<ptrdiff_t>(y) * width;
    const Uint8* b = edgePlane + static_cast<ptrdiff_t>(y) * width;
    for (int x = 0; x < width; ++x) {
      if ((a[x] | b[x]) == 0) {
        row[x] = 0;
        continue;
      }
      Uint32 colour = a[x] > 0 ? pixelOf(glyphs, x - margin, y - margin) : 0;
      row[x] = overEdge(edged->format, colour, a[x], edgeColour, b[x]);
    }
  }
  SDL_UnlockSurface(glyphs);
  engineFree(planes);
  return edged;
}

// Fills the row of pixels from x to x + width - 1 at y, as far as it lies inside the clip
// rectangle.
void fillRow(SDL_Surface* target, int x, int y, int width, const SDL_Rect& clip, Uint32 colour) {
  int left = x > clip.x ? x : clip.x;
  int right = x + width < clip.x + clip.w ? x + width : clip.x + clip.w;
  if (y < clip.y || y >= clip.y + clip.h || left >= right) return;
  SDL_Rect rect = {static_cast<Sint16>(left), static_cast<Sint16>(y),
                   static_cast<Uint16>(right - left), 1};
  SDL_FillRect(target, &rect, colour);
}

// The triangle: rows of 8, 8, 6, 6, 4, 4, 2 and 2 pixels, centred.
void fillTriangle(SDL_Surface* target, int x, int y, const SDL_Rect& clip, Uint32 colour) {
  for (int j = 0; j < kClickMarkSize; ++j) {
    int inset = j / 2;
    fillRow(target, x + inset, y + j, kClickMarkSize - 2 * inset, clip, colour);
  }
}

// The alpha of a pixel of a 32-bit surface with alpha; 0 outside it.
Uint32 alphaAt(const SDL_Surface* surface, int x, int y) {
  if (x < 0 || y < 0 || x >= surface->w || y >= surface->h) return 0;
  const auto* row =
      static_cast<const Uint8*>(surface->pixels) + static_cast<ptrdiff_t>(y) * surface->pitch;
  Uint32 pixel = reinterpret_cast<const Uint32*>(row)[x];
  return pixel & surface->format->Amask;
}

bool coveredNear(const SDL_Surface* surface, int x, int y) {
  for (int dy = -1; dy <= 1; ++dy) {
    for (int dx = -1; dx <= 1; ++dx) {
      if (alphaAt(surface, x + dx, y + dy) != 0) return true;
    }
  }
  return false;
}

// The anti-aliased rendering hints a stroke one pixel thin (the Mincho face's underscore at
// 20 points) to nothing, where the plain rendering still draws it. Such a stroke is put back
// from the plain line in full: a pixel the plain line inks with no coverage of the smooth one
// on it or around it. Every other stroke has coverage there, so such lines stay as they were.
void restoreLostStrokes(GlyphCache* cache, TTF_Font* font, const char* text, SDL_Surface* smooth) {
  if (smooth->format->BytesPerPixel != 4 || smooth->format->Amask == 0) return;
  SDL_Surface* plain = renderTextSolid(cache, font, text, kWhite);
  if (!plain) return;
  int width = std::min(plain->w, smooth->w);
  int height = std::min(plain->h, smooth->h);
  // Which pixels to ink is decided on the smooth line as the library drew it, before any is.
  auto* lost = static_cast<unsigned char*>(
      engineCalloc(static_cast<size_t>(width > 0 ? width : 1) * (height > 0 ? height : 1), 1));
  if (lost && plain->format->BytesPerPixel == 1 && SDL_LockSurface(plain) == 0) {
    if (SDL_LockSurface(smooth) == 0) {
      bool any = false;
      for (int y = 0; y < height; ++y) {
        const auto* plainRow =
            static_cast<const Uint8*>(plain->pixels) + static_cast<ptrdiff_t>(y) * plain->pitch;
        for (int x = 0; x < width; ++x) {
          bool gone = plainRow[x] != 0 && !coveredNear(smooth, x, y);
          lost[static_cast<size_t>(y) * width + x] = gone ? 1 : 0;
          any = any || gone;
        }
      }
      Uint32 ink = SDL_MapRGBA(smooth->format, 255, 255, 255, 255);
      for (int y = 0; y < height && any; ++y) {
        auto* row = reinterpret_cast<Uint32*>(static_cast<Uint8*>(smooth->pixels) +
                                              static_cast<ptrdiff_t>(y) * smooth->pitch);
        for (int x = 0; x < width; ++x) {
          if (lost[static_cast<size_t>(y) * width + x]) row[x] = ink;
        }
      }
      SDL_UnlockSurface(smooth);
    }
    SDL_UnlockSurface(plain);
  }
  engineFree(lost);
  SDL_FreeSurface(plain);
}

}  // namespace

StyledLine renderStyledLine(GlyphCache* cache, TTF_Font* font, const char* text,
                            const TextStyle& style) {
  StyledLine line = {};
  if (!font || !text) return line;
  line.surface = style.smooth ? renderTextBlended(cache, font, text, kWhite)
                              : renderTextSolid(cache, font, text, kWhite);
  if (!line.surface) return line;
  if (style.smooth) restoreLostStrokes(cache, font, text, line.surface);
  line.width = line.surface->w;
  line.height = line.surface->h;
  if (!hasEdge(style)) return line;
  // Short of memory for the edge, the line goes without it.
  SDL_Surface* edged = withEdge(line.surface, style.edge, style.edgeColour);
  if (!edged) return line;
  SDL_FreeSurface(line.surface);
  line.surface = edged;
  if (style.edge == EdgeOutline) line.left = line.top = -1;
  return line;
}

int edgeReach(const TextStyle& style) { return hasEdge(style) ? 1 : 0; }

void drawClickMark(SDL_Surface* target, int x, int y, const SDL_Rect& clip,
                   const TextStyle& style) {
  if (!target) return;
  // fillRow keeps to the clip rectangle and SDL_FillRect to the target.
  if (hasEdge(style)) {
    uint32_t c = style.edgeColour;
    Uint32 edge = SDL_MapRGB(target->format, static_cast<Uint8>(c >> 16),
                             static_cast<Uint8>(c >> 8), static_cast<Uint8>(c));
    int count = 0;
    const Offset* offsets = edgeOffsets(style.edge, &count);
    for (int k = 0; k < count; ++k) {
      fillTriangle(target, x + offsets[k].dx, y + offsets[k].dy, clip, edge);
    }
  }
  fillTriangle(target, x, y, clip, SDL_MapRGB(target->format, 255, 255, 255));
}
