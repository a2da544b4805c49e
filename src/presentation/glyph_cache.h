// The text boxes' own cache of glyphs. The font library keeps one glyph per slot of the code
// point modulo 257, so two characters of one message that share a slot evict each other at
// every size query and every rendered line, and a long Japanese message is loaded from the
// face again and again. This cache keeps the metrics and the bitmap of every character it has
// been asked for, by code point, for one font at a time, and sizes and draws lines from them
// by the library's own rules: the same width and height as TTF_SizeUTF8 and the same surface,
// byte for byte, as TTF_RenderUTF8_Solid, or as TTF_RenderUTF8_Blended for anti-aliased
// lines. What it cannot serve exactly goes to the library.
#pragma once

#include <SDL/SDL.h>
#include <SDL/SDL_ttf.h>

#include <cstddef>

// One character of the font as the library draws it.
struct CachedGlyph {
  Uint16 code;
  int index;  // in the face; 0 = the face lacks the character, which takes no kerning
  int minx, maxx, miny, maxy, advance;
  int top;          // the line surface's row of the bitmap's first row
  int width, rows;  // the bitmap as drawn: columns per row and rows
  Uint8* pixels;    // width * rows bytes, each 0 or 1; owned
  int usable;       // 0: the library draws this character differently, so lines with it go
                    // to the library
  Uint8* coverage;  // the anti-aliased bitmap, coverageWidth * coverageRows bytes of 0 to 255;
                    // owned, asked of the library with the first blended line that needs it
  int coverageWidth, coverageRows;
  int blended;       // 0: not asked for yet; 1: drawn as the library's blended lines draw it;
                     // -1: blended lines with it go to the library
  int newer, older;  // neighbours in the order of use, -1 = none
  int nextInBucket;  // the next glyph of the same hash chain (or of the free list), -1 = none
};

// The kerning of a pair of face indices, as the library gives it. Left 0 marks an empty entry,
// since a glyph missing from the face takes no kerning.
struct KerningPair {
  int left, right;
  int kerning;
};

constexpr int kGlyphBuckets = 1024;
constexpr int kKerningPairs = 1024;
// The bounds of the engine's cache: a game's whole Japanese character set at 20 points takes
// about 1 MiB.
constexpr int kGlyphCacheGlyphs = 4096;
constexpr size_t kGlyphCacheBytes = size_t{4} << 20;

struct GlyphCache {
  TTF_Font* font;                            // whose glyphs are held; null = none yet
  int fontHeight, ascent, hinting, kerning;  // the font's settings they were made with
  CachedGlyph* glyphs;
  int glyphCapacity;  // allocated entries of glyphs
  int entryCount;     // entries ever taken, free ones among them
  int glyphCount;     // glyphs held
  int glyphLimit;     // at most this many glyphs are held
  size_t bitmapBytes;
  size_t byteLimit;  // at most this many bitmap bytes are held
  int newest, oldest;
  int freeGlyph;                     // the first entry of the free list, -1 = none
  long loads;                        // glyphs asked of the font library since the cache was made
  int buckets[kGlyphBuckets];        // the first glyph of each hash chain, -1 = none
  KerningPair pairs[kKerningPairs];  // the pairs met last, by a hash of the two indices
};

// A cache that holds at most glyphLimit glyphs and byteLimit bytes of their bitmaps, evicting
// the least recently used beyond that; null when memory is short.
GlyphCache* createGlyphCache(int glyphLimit, size_t byteLimit);
void destroyGlyphCache(GlyphCache* cache);  // null is ignored
// Forgets every glyph. Whoever closes the cache's font and opens another in its place calls
// it: a new face at the old address with the same metrics would pass for the old one.
void clearGlyphCache(GlyphCache* cache);

// Whether the cache can serve the font: it exists, the font is in normal style without an
// outline. A font other than the one the glyphs were made with, or the same one with another
// hinting or kerning setting, empties the cache first.
bool glyphCacheServes(GlyphCache* cache, TTF_Font* font);
// The glyph of the code point in the font the cache serves, loaded on first use. Null when the
// library draws the character differently from the cache or memory is short (the caller then
// asks the library). Valid until the next call.
const CachedGlyph* findGlyph(GlyphCache* cache, Uint16 code);
// The length of the UTF-8 character at text, of at most bytes bytes, with its code point, when
// the cache serves it as the library reads it: a well-formed sequence of the Basic Multilingual
// Plane other than the byte order marks, which the library skips. 0 for anything else.
int servedCharacter(const char* text, int bytes, Uint16* code);

// The extent of a line of glyphs as the library's size query adds it up.
struct GlyphRun {
  int x;  // the pen position after the last glyph
  int minx, maxx, miny, maxy;
  int previous;  // the face index of the last glyph, 0 = none
};
constexpr GlyphRun kEmptyRun = {0, 0, 0, 0, 0, 0};
// Adds the glyph at the end of the run, kerned against the glyph before it.
void extendRun(GlyphCache* cache, GlyphRun* run, const CachedGlyph* glyph);
inline int runWidth(const GlyphRun& run) { return run.maxx - run.minx; }
int runHeight(const GlyphCache* cache, const GlyphRun& run);

// TTF_SizeUTF8 of the first bytes of text from the cache. False when the cache cannot serve
// them; *width and *height are then untouched.
bool sizeCachedText(GlyphCache* cache, TTF_Font* font, const char* text, int bytes, int* width,
                    int* height);
// TTF_RenderUTF8_Solid (font, text, colour), drawn from the cache where it serves the text and
// by the library where it does not. A text that ends inside a UTF-8 sequence is handed to the
// library followed by kLibraryPadding zeros, since the library's decoder would take the bytes
// after the terminating zero into the cut character: the result no longer depends on what
// happens to lie in memory there.
constexpr size_t kLibraryPadding = 4;
SDL_Surface* renderTextSolid(GlyphCache* cache, TTF_Font* font, const char* text, SDL_Color colour);
// TTF_RenderUTF8_Blended (font, text, colour) by the same rules: a 32-bit surface whose alpha is
// the glyphs' coverage, from the cache where it serves the text and by the library elsewhere.
SDL_Surface* renderTextBlended(GlyphCache* cache, TTF_Font* font, const char* text,
                               SDL_Color colour);
