// The glyph cache. A glyph is asked of the font library once: its face index, its metrics and
// its bitmap as TTF_RenderGlyph_Solid gives it, cut to the columns that the library's line
// rendering copies. Before the glyph is used, the cache draws it alone the way it draws a line
// and compares the surface with the library's own rendering of the same character; a glyph
// that differs in any byte (a face whose bitmaps sit other than its metrics say) is kept as
// unusable, so every line with it goes to the library.
//
// Sizing and drawing follow the library's line loop: the pen starts at 0; before each glyph it
// moves by the kerning of the pair when kerning is allowed and both glyphs are in the face;
// the line's left edge is the least of 0 and every pen + minx, its right edge the greatest of 0
// and every pen + the larger of advance and maxx, its height the ascent less the lowest miny
// but at least the font's height. Drawing shifts the first glyph right by its negative minx
// and ORs each bitmap row into the 8-bit surface at pen + minx; like the library it writes
// through the rows' padding into the next row and stops at the surface's last byte.
//
// Anti-aliased lines follow the library's blended loop, which is the same walk over the same
// metrics: the surface is 32 bits with alpha, filled with the colour at alpha 0, and each
// glyph ORs the colour with its coverage as alpha into the pixels from pen + minx. A glyph's
// coverage (its grey bitmap, from TTF_RenderGlyph_Blended) is asked for only when a blended
// line first needs it, and it is checked against the library's own blended rendering of the
// character in the same way; it counts against the same byte bound as the bitmaps.
//
// The glyphs live in one array, chained by code point in a small hash table and linked in the
// order of use; past the glyph or byte bound the least recently used one goes. The engine
// never switches the library to byte-swapped UNICODE, which the cache takes for granted.
#include "presentation/glyph_cache.h"

#include <climits>
#include <cstring>

#include "core/array_growth.h"
#include "core/engine_alloc.h"
#include "core/utf8_text.h"

namespace {

constexpr int kFirstGlyphCapacity = 64;
constexpr SDL_Color kWhite = {255, 255, 255, 255};

// How a line is drawn: the library's solid or its blended rendering.
enum class Rendering { Solid, Blended };

Uint32 blendedPixel(SDL_Color colour) {
  return static_cast<Uint32>(colour.r) << 16 | static_cast<Uint32>(colour.g) << 8 | colour.b;
}

// The UTF-8 bytes of a code point of the Basic Multilingual Plane, zero-terminated.
void encodeCharacter(Uint16 code, char out[4]) {
  auto* bytes = reinterpret_cast<unsigned char*>(out);
  if (code < 0x80) {
    bytes[0] = static_cast<unsigned char>(code);
    bytes[1] = 0;
  } else if (code < 0x800) {
    bytes[0] = static_cast<unsigned char>(0xC0 | (code >> 6));
    bytes[1] = static_cast<unsigned char>(0x80 | (code & 0x3F));
    bytes[2] = 0;
  } else {
    bytes[0] = static_cast<unsigned char>(0xE0 | (code >> 12));
    bytes[1] = static_cast<unsigned char>(0x80 | ((code >> 6) & 0x3F));
    bytes[2] = static_cast<unsigned char>(0x80 | (code & 0x3F));
    bytes[3] = 0;
  }
}

// A line surface as the library makes one: 8 bits, colour 0 the complement of the colour and
// transparent, colour 1 the colour. Null when the surface cannot be made.
SDL_Surface* makeLineSurface(int width, int height, SDL_Color colour) {
  SDL_Surface* surface = SDL_CreateRGBSurface(SDL_SWSURFACE, width, height, 8, 0, 0, 0, 0);
  if (!surface) return nullptr;
  SDL_Palette* palette = surface->format->palette;
  palette->colors[0].r = static_cast<Uint8>(255 - colour.r);
  palette->colors[0].g = static_cast<Uint8>(255 - colour.g);
  palette->colors[0].b = static_cast<Uint8>(255 - colour.b);
  palette->colors[1].r = colour.r;
  palette->colors[1].g = colour.g;
  palette->colors[1].b = colour.b;
  SDL_SetColorKey(surface, SDL_SRCCOLORKEY, 0);
  return surface;
}

// A blended line surface as the library makes one: 32 bits with alpha, every pixel the colour
// at alpha 0. Null when the surface cannot be made.
SDL_Surface* makeBlendedSurface(int width, int height, SDL_Color colour) {
  SDL_Surface* surface = SDL_CreateRGBSurface(SDL_SWSURFACE, width, height, 32, 0x00FF0000,
                                              0x0000FF00, 0x000000FF, 0xFF000000);
  if (!surface) return nullptr;
  SDL_FillRect(surface, nullptr, blendedPixel(colour));
  return surface;
}

// The kerning between two glyphs of the face, asked of the library once per pair met.
int pairKerning(GlyphCache* cache, int left, int right) {
  if (!cache->kerning || !left || !right) return 0;
  KerningPair& pair =
      cache->pairs[(static_cast<unsigned>(left) * 31u + static_cast<unsigned>(right)) %
                   kKerningPairs];
  if (pair.left != left || pair.right != right) {
    pair = KerningPair{left, right, TTF_GetFontKerningSize(cache->font, left, right)};
  }
  return pair.kerning;
}

// ORs the glyph's bitmap into the line surface with the pen at x.
void drawGlyph(SDL_Surface* surface, const CachedGlyph* glyph, int x) {
  auto* pixels = static_cast<Uint8*>(surface->pixels);
  ptrdiff_t end = static_cast<ptrdiff_t>(surface->pitch) * surface->h;
  for (int row = 0; row < glyph->rows; ++row) {
    int y = row + glyph->top;
    if (y < 0 || y >= surface->h) continue;
    ptrdiff_t at = static_cast<ptrdiff_t>(y) * surface->pitch + x + glyph->minx;
    const Uint8* source = glyph->pixels + static_cast<ptrdiff_t>(row) * glyph->width;
    // Columns before the first byte are not written; the library would write before it.
    ptrdiff_t first = at < 0 ? -at : 0;
    ptrdiff_t last = end - at < glyph->width ? end - at : glyph->width;
    for (ptrdiff_t column = first; column < last; ++column) pixels[at + column] |= source[column];
  }
}

// ORs the colour with the glyph's coverage as alpha into the blended line surface, with the pen
// at x.
void drawCoverage(SDL_Surface* surface, const CachedGlyph* glyph, int x, Uint32 pixel) {
  auto* pixels = static_cast<Uint32*>(surface->pixels);
  ptrdiff_t stride = surface->pitch / 4;
  ptrdiff_t end = stride * surface->h;
  for (int row = 0; row < glyph->coverageRows; ++row) {
    int y = row + glyph->top;
    if (y < 0 || y >= surface->h) continue;
    ptrdiff_t at = static_cast<ptrdiff_t>(y) * stride + x + glyph->minx;
    const Uint8* source = glyph->coverage + static_cast<ptrdiff_t>(row) * glyph->coverageWidth;
    ptrdiff_t first = at < 0 ? -at : 0;
    ptrdiff_t last = end - at < glyph->coverageWidth ? end - at : glyph->coverageWidth;
    for (ptrdiff_t column = first; column < last; ++column) {
      pixels[at + column] |= pixel | static_cast<Uint32>(source[column]) << 24;
    }
  }
}

void drawAt(SDL_Surface* surface, const CachedGlyph* glyph, int x, Rendering rendering,
            Uint32 pixel) {
  if (rendering == Rendering::Solid) {
    drawGlyph(surface, glyph, x);
  } else {
    drawCoverage(surface, glyph, x, pixel);
  }
}

bool sameFormat(const SDL_PixelFormat* a, const SDL_PixelFormat* b) {
  if (a->BitsPerPixel != b->BitsPerPixel || a->colorkey != b->colorkey || a->Rmask != b->Rmask ||
      a->Gmask != b->Gmask || a->Bmask != b->Bmask || a->Amask != b->Amask) {
    return false;
  }
  if (!a->palette || !b->palette) return a->palette == b->palette;
  return a->palette->ncolors == b->palette->ncolors &&
         std::memcmp(a->palette->colors, b->palette->colors,
                     sizeof(SDL_Color) * static_cast<size_t>(a->palette->ncolors)) == 0;
}

bool sameSurface(SDL_Surface* ours, SDL_Surface* theirs) {
  if (!ours || !theirs) return ours == theirs;
  if (ours->w != theirs->w || ours->h != theirs->h || ours->pitch != theirs->pitch) return false;
  if (ours->flags != theirs->flags || !sameFormat(ours->format, theirs->format)) return false;
  size_t bytes = static_cast<size_t>(ours->pitch) * static_cast<size_t>(ours->h);
  return std::memcmp(ours->pixels, theirs->pixels, bytes) == 0;
}

// Whether the glyph, drawn alone as the cache draws a line, gives the library's own surface:
// 1 it does, 0 it does not, -1 when memory is too short to tell.
int drawsAsLibrary(GlyphCache* cache, const CachedGlyph* glyph, Rendering rendering) {
  char text[4];
  encodeCharacter(glyph->code, text);
  bool solid = rendering == Rendering::Solid;
  SDL_Surface* theirs = solid ? TTF_RenderUTF8_Solid(cache->font, text, kWhite)
                              : TTF_RenderUTF8_Blended(cache->font, text, kWhite);
  GlyphRun run = kEmptyRun;
  extendRun(cache, &run, glyph);
  SDL_Surface* ours = nullptr;
  int same = -1;
  if (runWidth(run) > 0) {
    ours = solid ? makeLineSurface(runWidth(run), runHeight(cache, run), kWhite)
                 : makeBlendedSurface(runWidth(run), runHeight(cache, run), kWhite);
    int pen = glyph->minx < 0 ? -glyph->minx : 0;
    if (ours) drawAt(ours, glyph, pen, rendering, blendedPixel(kWhite));
  }
  if (ours || runWidth(run) == 0) same = sameSurface(ours, theirs) ? 1 : 0;
  if (ours) SDL_FreeSurface(ours);
  if (theirs) SDL_FreeSurface(theirs);
  return same;
}

// Copies the bitmap's first width columns of every row. False when memory is short.
bool copyBitmap(CachedGlyph* glyph, SDL_Surface* bitmap) {
  glyph->rows = bitmap->h;
  glyph->width = glyph->maxx - glyph->minx < bitmap->w ? glyph->maxx - glyph->minx : bitmap->w;
  if (glyph->width <= 0 || glyph->rows <= 0) {
    glyph->width = 0;
    glyph->rows = 0;
    return true;
  }
  size_t bytes = static_cast<size_t>(glyph->width) * static_cast<size_t>(glyph->rows);
  glyph->pixels = static_cast<Uint8*>(engineMalloc(bytes));
  if (!glyph->pixels) return false;
  if (SDL_LockSurface(bitmap) < 0) return false;
  for (int row = 0; row < glyph->rows; ++row) {
    std::memcpy(
        glyph->pixels + static_cast<ptrdiff_t>(row) * glyph->width,
        static_cast<const Uint8*>(bitmap->pixels) + static_cast<ptrdiff_t>(row) * bitmap->pitch,
        static_cast<size_t>(glyph->width));
  }
  SDL_UnlockSurface(bitmap);
  return true;
}

// Asks the library for the glyph of the code point. False when memory is short; a glyph the
// cache cannot draw as the library does comes back unusable, without a bitmap.
bool loadGlyph(GlyphCache* cache, CachedGlyph* glyph, Uint16 code) {
  *glyph = CachedGlyph{};
  glyph->code = code;
  ++cache->loads;
  glyph->index = TTF_GlyphIsProvided(cache->font, code);
  if (TTF_GlyphMetrics(cache->font, code, &glyph->minx, &glyph->maxx, &glyph->miny, &glyph->maxy,
                       &glyph->advance) != 0) {
    return true;
  }
  glyph->top = cache->ascent - glyph->maxy;
  SDL_Surface* bitmap = TTF_RenderGlyph_Solid(cache->font, code, kWhite);
  if (bitmap) {
    bool copied = copyBitmap(glyph, bitmap);
    SDL_FreeSurface(bitmap);
    if (!copied) {
      engineFree(glyph->pixels);
      return false;
    }
  }
  int same = drawsAsLibrary(cache, glyph, Rendering::Solid);
  if (same < 0) {
    engineFree(glyph->pixels);
    return false;
  }
  glyph->usable = same;
  if (!glyph->usable) {
    engineFree(glyph->pixels);
    glyph->pixels = nullptr;
    glyph->width = glyph->rows = 0;
  }
  return true;
}

size_t coverageSize(const CachedGlyph& glyph) {
  return static_cast<size_t>(glyph.coverageWidth) * static_cast<size_t>(glyph.coverageRows);
}

// The bytes a glyph holds: its bitmap and, once asked for, its coverage.
size_t bitmapSize(const CachedGlyph& glyph) {
  return static_cast<size_t>(glyph.width) * static_cast<size_t>(glyph.rows) + coverageSize(glyph);
}

void dropCoverage(CachedGlyph* glyph) {
  engineFree(glyph->coverage);
  glyph->coverage = nullptr;
  glyph->coverageWidth = glyph->coverageRows = 0;
}

void unlinkFromUse(GlyphCache* cache, int slot) {
  CachedGlyph& glyph = cache->glyphs[slot];
  if (glyph.newer >= 0) {
    cache->glyphs[glyph.newer].older = glyph.older;
  } else {
    cache->newest = glyph.older;
  }
  if (glyph.older >= 0) {
    cache->glyphs[glyph.older].newer = glyph.newer;
  } else {
    cache->oldest = glyph.newer;
  }
  glyph.newer = glyph.older = -1;
}

void linkAsNewest(GlyphCache* cache, int slot) {
  CachedGlyph& glyph = cache->glyphs[slot];
  glyph.newer = -1;
  glyph.older = cache->newest;
  if (cache->newest >= 0) cache->glyphs[cache->newest].newer = slot;
  cache->newest = slot;
  if (cache->oldest < 0) cache->oldest = slot;
}

int bucketOf(Uint16 code) { return code % kGlyphBuckets; }

void evictOldest(GlyphCache* cache) {
  int slot = cache->oldest;
  CachedGlyph& glyph = cache->glyphs[slot];
  int* link = &cache->buckets[bucketOf(glyph.code)];
  while (*link != slot) link = &cache->glyphs[*link].nextInBucket;
  *link = glyph.nextInBucket;
  unlinkFromUse(cache, slot);
  cache->bitmapBytes -= bitmapSize(glyph);
  engineFree(glyph.pixels);
  glyph.pixels = nullptr;
  dropCoverage(&glyph);
  glyph.nextInBucket = cache->freeGlyph;
  cache->freeGlyph = slot;
  --cache->glyphCount;
}

// A free entry of the array, or -1 when it cannot grow.
int takeEntry(GlyphCache* cache) {
  if (cache->freeGlyph >= 0) {
    int slot = cache->freeGlyph;
    cache->freeGlyph = cache->glyphs[slot].nextInBucket;
    return slot;
  }
  if (!growArrayOf(&cache->glyphs, &cache->glyphCapacity, cache->entryCount + 1,
                   kFirstGlyphCapacity)) {
    return -1;
  }
  return cache->entryCount++;
}

// Keeps a freshly loaded glyph, making room for it first. Null when it is not kept: its
// bitmap alone exceeds the byte bound, or the array cannot grow.
CachedGlyph* keepGlyph(GlyphCache* cache, const CachedGlyph& loaded) {
  size_t bytes = bitmapSize(loaded);
  if (bytes > cache->byteLimit) return nullptr;
  while (cache->glyphCount >= cache->glyphLimit || cache->bitmapBytes + bytes > cache->byteLimit) {
    evictOldest(cache);
  }
  int slot = takeEntry(cache);
  if (slot < 0) return nullptr;
  CachedGlyph& glyph = cache->glyphs[slot];
  glyph = loaded;
  int& bucket = cache->buckets[bucketOf(glyph.code)];
  glyph.nextInBucket = bucket;
  bucket = slot;
  linkAsNewest(cache, slot);
  cache->bitmapBytes += bytes;
  ++cache->glyphCount;
  return &glyph;
}

// Whether the font library reads past the text's terminating zero: its decoder takes the
// bytes after a lead byte (one after 0xC0 to 0xDF, two after 0xE0 to 0xEF, three after 0xF0
// and up) into the character whatever they are, so a sequence cut short at the end of the
// text reaches the zero and the bytes beyond it.
bool readsPastTheEnd(const char* text, size_t length) {
  size_t at = 0;
  while (at < length) {
    auto lead = static_cast<unsigned char>(text[at]);
    at += lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC0 ? 2 : 1;
  }
  return at > length + 1;
}

// The library's rendering, with zeros in place of whatever memory follows a text that the
// library would read past: the cut character then ends the text. Null when memory is short for
// that.
SDL_Surface* renderThroughLibrary(TTF_Font* font, const char* text, SDL_Color colour,
                                  Rendering rendering) {
  auto render = rendering == Rendering::Solid ? TTF_RenderUTF8_Solid : TTF_RenderUTF8_Blended;
  size_t length = text ? std::strlen(text) : 0;
  if (!text || !readsPastTheEnd(text, length)) return render(font, text, colour);
  auto* padded = static_cast<char*>(engineMalloc(length + kLibraryPadding));
  if (!padded) return nullptr;
  std::memcpy(padded, text, length + 1);
  std::memset(padded + length + 1, 0, kLibraryPadding - 1);
  SDL_Surface* surface = render(font, padded, colour);
  engineFree(padded);
  return surface;
}

// Sizes the first bytes of text into the run. False when the cache cannot serve them.
bool sizeRun(GlyphCache* cache, const char* text, int bytes, GlyphRun* run) {
  for (int at = 0; at < bytes;) {
    Uint16 code = 0;
    int length = servedCharacter(text + at, bytes - at, &code);
    if (length == 0) return false;
    const CachedGlyph* glyph = findGlyph(cache, code);
    if (!glyph) return false;
    extendRun(cache, run, glyph);
    at += length;
  }
  return true;
}

// The glyph of the code point, held or loaded now, whether the cache can draw it or not; null
// when memory is short.
CachedGlyph* lookUpGlyph(GlyphCache* cache, Uint16 code) {
  for (int slot = cache->buckets[bucketOf(code)]; slot >= 0;
       slot = cache->glyphs[slot].nextInBucket) {
    CachedGlyph& glyph = cache->glyphs[slot];
    if (glyph.code != code) continue;
    if (cache->newest != slot) {
      unlinkFromUse(cache, slot);
      linkAsNewest(cache, slot);
    }
    return &glyph;
  }
  CachedGlyph loaded;
  if (!loadGlyph(cache, &loaded, code)) return nullptr;
  CachedGlyph* kept = keepGlyph(cache, loaded);
  if (!kept) engineFree(loaded.pixels);
  return kept;
}

// Copies the coverage, the alpha of every pixel of the library's blended glyph, cut to the
// columns that its line rendering copies. False when memory is short.
bool copyCoverage(CachedGlyph* glyph, SDL_Surface* pixmap) {
  int width = glyph->maxx - glyph->minx < pixmap->w ? glyph->maxx - glyph->minx : pixmap->w;
  if (width <= 0 || pixmap->h <= 0) return true;
  size_t bytes = static_cast<size_t>(width) * static_cast<size_t>(pixmap->h);
  glyph->coverage = static_cast<Uint8*>(engineMalloc(bytes));
  if (!glyph->coverage) return false;
  glyph->coverageWidth = width;
  glyph->coverageRows = pixmap->h;
  if (SDL_LockSurface(pixmap) < 0) return false;
  const SDL_PixelFormat* format = pixmap->format;
  for (int row = 0; row < pixmap->h; ++row) {
    const auto* source = reinterpret_cast<const Uint32*>(
        static_cast<const Uint8*>(pixmap->pixels) + static_cast<ptrdiff_t>(row) * pixmap->pitch);
    Uint8* target = glyph->coverage + static_cast<ptrdiff_t>(row) * width;
    for (int column = 0; column < width; ++column) {
      target[column] = static_cast<Uint8>((source[column] & format->Amask) >> format->Ashift);
    }
  }
  SDL_UnlockSurface(pixmap);
  return true;
}

// Asks the library for the coverage of a glyph held in the slot and checks it, making room
// under the byte bound by evicting older glyphs (never this one). False when memory is short,
// which leaves the glyph as it was, to be asked again; a coverage that cannot be held or that
// the cache cannot draw as the library does marks the glyph as the library's.
bool loadCoverage(GlyphCache* cache, int slot) {
  CachedGlyph* glyph = &cache->glyphs[slot];
  if (glyph->maxx - glyph->minx <= 0) {  // nothing to draw: only the run's extent matters
    glyph->blended = 1;
    return true;
  }
  SDL_Surface* pixmap = TTF_RenderGlyph_Blended(cache->font, glyph->code, kWhite);
  if (!pixmap || pixmap->format->BytesPerPixel != 4) {
    if (pixmap) SDL_FreeSurface(pixmap);
    glyph->blended = -1;
    return true;
  }
  bool copied = copyCoverage(glyph, pixmap);
  SDL_FreeSurface(pixmap);
  if (!copied) {
    dropCoverage(glyph);
    return false;
  }
  size_t bytes = coverageSize(*glyph);
  while (cache->bitmapBytes + bytes > cache->byteLimit && cache->oldest != slot) {
    evictOldest(cache);
  }
  if (cache->bitmapBytes + bytes > cache->byteLimit) {
    dropCoverage(glyph);
    glyph->blended = -1;
    return true;
  }
  int same = drawsAsLibrary(cache, glyph, Rendering::Blended);
  if (same < 0) {
    dropCoverage(glyph);
    return false;
  }
  if (same == 0) dropCoverage(glyph);
  cache->bitmapBytes += coverageSize(*glyph);
  glyph->blended = same ? 1 : -1;
  return true;
}

// The glyph of the code point for a line in the rendering, loaded on first use; null when the
// library draws the character differently or memory is short.
const CachedGlyph* findGlyphFor(GlyphCache* cache, Uint16 code, Rendering rendering) {
  if (rendering == Rendering::Solid) return findGlyph(cache, code);
  CachedGlyph* glyph = lookUpGlyph(cache, code);
  if (!glyph || !glyph->usable) return nullptr;
  int slot = static_cast<int>(glyph - cache->glyphs);
  if (glyph->blended == 0 && !loadCoverage(cache, slot)) return nullptr;
  glyph = &cache->glyphs[slot];
  return glyph->blended > 0 ? glyph : nullptr;
}

// Draws the first bytes of text into the line surface. False when the cache cannot serve them.
bool drawRun(GlyphCache* cache, const char* text, int bytes, SDL_Surface* surface,
             Rendering rendering, Uint32 pixel) {
  int x = 0, previous = 0;
  for (int at = 0; at < bytes;) {
    Uint16 code = 0;
    int length = servedCharacter(text + at, bytes - at, &code);
    if (length == 0) return false;
    const CachedGlyph* glyph = findGlyphFor(cache, code, rendering);
    if (!glyph) return false;
    x += pairKerning(cache, previous, glyph->index);
    if (at == 0 && glyph->minx < 0) x -= glyph->minx;
    drawAt(surface, glyph, x, rendering, pixel);
    x += glyph->advance;
    previous = glyph->index;
    at += length;
  }
  return true;
}

// The line in the rendering, from the cache where it serves the text.
SDL_Surface* renderText(GlyphCache* cache, TTF_Font* font, const char* text, SDL_Color colour,
                        Rendering rendering) {
  if (!text || !glyphCacheServes(cache, font)) {
    return renderThroughLibrary(font, text, colour, rendering);
  }
  size_t length = std::strlen(text);
  if (length > static_cast<size_t>(INT_MAX)) {
    return renderThroughLibrary(font, text, colour, rendering);
  }
  int bytes = static_cast<int>(length);
  GlyphRun run = kEmptyRun;
  if (!sizeRun(cache, text, bytes, &run))
    return renderThroughLibrary(font, text, colour, rendering);
  if (runWidth(run) == 0) {
    SDL_SetError("Text has zero width");
    return nullptr;
  }
  int height = runHeight(cache, run);
  SDL_Surface* surface = rendering == Rendering::Solid
                             ? makeLineSurface(runWidth(run), height, colour)
                             : makeBlendedSurface(runWidth(run), height, colour);
  if (!surface) return nullptr;
  if (!drawRun(cache, text, bytes, surface, rendering, blendedPixel(colour))) {
    // A glyph of the line was evicted while it was drawn and could not be loaded again, or
    // the library draws one of them otherwise.
    SDL_FreeSurface(surface);
    return renderThroughLibrary(font, text, colour, rendering);
  }
  return surface;
}

}  // namespace

GlyphCache* createGlyphCache(int glyphLimit, size_t byteLimit) {
  if (glyphLimit < 1) return nullptr;
  auto* cache = static_cast<GlyphCache*>(engineCalloc(1, sizeof(GlyphCache)));
  if (!cache) return nullptr;
  cache->glyphLimit = glyphLimit;
  cache->byteLimit = byteLimit;
  clearGlyphCache(cache);
  return cache;
}

void destroyGlyphCache(GlyphCache* cache) {
  if (!cache) return;
  clearGlyphCache(cache);
  engineFree(cache->glyphs);
  engineFree(cache);
}

void clearGlyphCache(GlyphCache* cache) {
  if (!cache) return;
  // Free entries hold no bitmap.
  for (int slot = 0; slot < cache->entryCount; ++slot) {
    engineFree(cache->glyphs[slot].pixels);
    engineFree(cache->glyphs[slot].coverage);
  }
  cache->font = nullptr;
  cache->entryCount = 0;
  cache->glyphCount = 0;
  cache->bitmapBytes = 0;
  cache->newest = cache->oldest = -1;
  cache->freeGlyph = -1;
  for (int& bucket : cache->buckets) bucket = -1;
  for (KerningPair& pair : cache->pairs) pair = KerningPair{0, 0, 0};
}

bool glyphCacheServes(GlyphCache* cache, TTF_Font* font) {
  if (!cache || !font) return false;
  if (TTF_GetFontStyle(font) != TTF_STYLE_NORMAL || TTF_GetFontOutline(font) != 0) return false;
  int height = TTF_FontHeight(font), ascent = TTF_FontAscent(font);
  int hinting = TTF_GetFontHinting(font), kerning = TTF_GetFontKerning(font);
  if (font != cache->font || height != cache->fontHeight || ascent != cache->ascent ||
      hinting != cache->hinting || kerning != cache->kerning) {
    clearGlyphCache(cache);
    cache->font = font;
    cache->fontHeight = height;
    cache->ascent = ascent;
    cache->hinting = hinting;
    cache->kerning = kerning;
  }
  return true;
}

const CachedGlyph* findGlyph(GlyphCache* cache, Uint16 code) {
  const CachedGlyph* glyph = lookUpGlyph(cache, code);
  return glyph && glyph->usable ? glyph : nullptr;
}

int servedCharacter(const char* text, int bytes, Uint16* code) {
  const auto* s = reinterpret_cast<const unsigned char*>(text);
  if (bytes < 1 || s[0] == 0) return 0;
  Utf8Character character = decodeUtf8Character(s, static_cast<size_t>(bytes));
  // The library reads the Basic Multilingual Plane alone, and skips the byte order marks.
  if (!character.valid || character.length > 3) return 0;
  if (character.codePoint == 0xFEFF || character.codePoint == 0xFFFE) return 0;
  *code = static_cast<Uint16>(character.codePoint);
  return character.length;
}

void extendRun(GlyphCache* cache, GlyphRun* run, const CachedGlyph* glyph) {
  run->x += pairKerning(cache, run->previous, glyph->index);
  int left = run->x + glyph->minx;
  if (run->minx > left) run->minx = left;
  int right = run->x + (glyph->advance > glyph->maxx ? glyph->advance : glyph->maxx);
  if (run->maxx < right) run->maxx = right;
  run->x += glyph->advance;
  if (run->miny > glyph->miny) run->miny = glyph->miny;
  if (run->maxy < glyph->maxy) run->maxy = glyph->maxy;
  run->previous = glyph->index;
}

int runHeight(const GlyphCache* cache, const GlyphRun& run) {
  int height = cache->ascent - run.miny;
  return height < cache->fontHeight ? cache->fontHeight : height;
}

bool sizeCachedText(GlyphCache* cache, TTF_Font* font, const char* text, int bytes, int* width,
                    int* height) {
  if (!text || bytes < 0 || !glyphCacheServes(cache, font)) return false;
  GlyphRun run = kEmptyRun;
  if (!sizeRun(cache, text, bytes, &run)) return false;
  if (width) *width = runWidth(run);
  if (height) *height = runHeight(cache, run);
  return true;
}

SDL_Surface* renderTextSolid(GlyphCache* cache, TTF_Font* font, const char* text,
                             SDL_Color colour) {
  return renderText(cache, font, text, colour, Rendering::Solid);
}

SDL_Surface* renderTextBlended(GlyphCache* cache, TTF_Font* font, const char* text,
                               SDL_Color colour) {
  return renderText(cache, font, text, colour, Rendering::Blended);
}
