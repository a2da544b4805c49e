// Line measuring for the text layout. With the text boxes' glyph cache the longest fitting
// prefix is found by adding the line's glyphs one at a time: a line never gets narrower as it
// grows, so the first glyph that makes it too wide ends the prefix, and the cache gives each
// glyph's metrics without asking the font library.
//
// Without the cache, or for a line with a character the cache does not serve, the font
// library sizes prefixes, as it can only size a whole zero-terminated text. That search never
// sizes more than about twice what fits: the first prefix is short, its width gives an
// estimate of how many characters fit, a gallop from the estimate brackets the answer between
// a prefix that fits and one that does not, and bisection over character counts closes the
// bracket. For text of even width (Japanese) this takes three or four size queries per line.
// Characters are counted only as far as a prefix reaches, never to the end of a long message.
//
// Where the line then breaks is the Unicode line-breaking algorithm's choice (libunibreak): the
// last break opportunity that the fitting prefix reaches, counting the blanks that follow it as
// hanging. A blank at the end of a line takes no room, so a word that fits is never carried
// down and no continuation line starts with a blank. The algorithm's classes keep closing
// brackets and the Japanese full stop and comma off the start of a line and opening brackets
// off its end, and allow a break between most other Japanese characters. A run without any
// opportunity (a word longer than the line) breaks between characters.
//
// The algorithm lets a line start with the prolonged sound mark and a small kana ("メニュ" over
// "ー"), which Japanese typesetting does not; the strict rules forbid that, and iteration marks
// with them. An opportunity before such a character is no opportunity here, so the break moves
// back to the one before it: one character back in Japanese text, and further back over a run
// of such characters ("ちょっと" moves whole to the next line). Where no opportunity is left,
// the line breaks between characters as for a long word, so that it still ends.
#include "presentation/text_measure.h"

#include <linebreak.h>

#include <algorithm>
#include <climits>
#include <cstring>
#include <iterator>

#include "core/engine_alloc.h"
#include "core/utf8_text.h"
#include "presentation/glyph_cache.h"

namespace {

long sizeQueries = 0;

constexpr int kSampleCharacters = 16;
constexpr int kStackPrefix = 1024;
constexpr int kStackBreaks = 1024;

// The length of the valid UTF-8 sequence at text, or 1 when the byte there does not start one
// (it then counts as a character of its own). The text ends in a NUL, so it never reads past
// the end.
int characterLength(const unsigned char* text) { return decodeUtf8Character(text, 4).length; }

// A prefix of the line: its length in characters and in bytes.
struct Prefix {
  int characters;
  int bytes;
};

// The line being measured: the text up to its first newline or its end.
struct Line {
  GlyphCache* cache;  // null: every width comes from the font library
  TTF_Font* font;
  const unsigned char* text;
  int bytes;
  int width;
  bool newline;  // a newline ends the line (it is not among its bytes)
};

// The prefix count characters long, walking on from a shorter one; stops at the line's end.
Prefix extend(const Line& line, Prefix from, int count) {
  while (from.characters < count && from.bytes < line.bytes) {
    int length = characterLength(line.text + from.bytes);
    if (from.bytes + length > line.bytes) length = line.bytes - from.bytes;
    from.bytes += length;
    from.characters += 1;
  }
  return from;
}

// The rendered width of the prefix, or -1 when the font library fails or memory is short.
// The copy ends in zeros, not only its terminator: the library reads past the terminator of a
// text whose last character is cut short (see kLibraryPadding).
int prefixWidth(const Line& line, Prefix prefix) {
  char local[kStackPrefix];
  char* copy = local;
  size_t bytes = static_cast<size_t>(prefix.bytes);
  if (bytes + kLibraryPadding > sizeof local) {
    copy = static_cast<char*>(engineMalloc(bytes + kLibraryPadding));
    if (!copy) return -1;
  }
  std::memcpy(copy, line.text, bytes);
  std::memset(copy + bytes, 0, kLibraryPadding);
  int width = 0, height = 0;
  ++sizeQueries;
  int result = TTF_SizeUTF8(line.font, copy, &width, &height);
  if (copy != local) engineFree(copy);
  return result == 0 ? width : -1;
}

// The search state: the longest prefix known to fit and the shortest known not to.
struct Bracket {
  Prefix fits;
  Prefix tooWide;  // characters = -1 while no prefix is known to be too wide
  int total;       // characters in the whole line, -1 until a prefix reaches its end
};

bool tooWideKnown(const Bracket& bracket) { return bracket.tooWide.characters >= 0; }

// Sizes the prefix of count characters and narrows the bracket. The prefix's width, or -1 on
// failure.
int probe(const Line& line, Bracket& bracket, int count) {
  Prefix prefix = extend(line, bracket.fits, count);
  if (prefix.bytes == line.bytes) bracket.total = prefix.characters;
  int width = prefixWidth(line, prefix);
  if (width < 0) return -1;
  if (width <= line.width) {
    bracket.fits = prefix;
  } else {
    bracket.tooWide = prefix;
  }
  return width;
}

// Gallops upward from the longest fitting prefix until a prefix is too wide or the whole line
// fits. False on failure.
bool gallopUp(const Line& line, Bracket& bracket) {
  for (int step = 1;; step *= 2) {
    int count = bracket.fits.characters + step;
    if (bracket.total >= 0 && count > bracket.total) count = bracket.total;
    if (count <= bracket.fits.characters) return true;
    if (tooWideKnown(bracket) && count >= bracket.tooWide.characters) return true;
    int width = probe(line, bracket, count);
    if (width < 0) return false;
    if (width > line.width) return true;
  }
}

// Gallops downward from the shortest prefix that is too wide until one fits.
bool gallopDown(const Line& line, Bracket& bracket) {
  for (int step = 1;; step *= 2) {
    int count = bracket.tooWide.characters - step;
    if (count <= bracket.fits.characters) return true;
    int width = probe(line, bracket, count);
    if (width < 0) return false;
    if (width <= line.width) return true;
  }
}

// Sizes the prefix that the sample's width says should just fit, then gallops from there
// towards the side that is still open. False on failure.
bool searchFromEstimate(const Line& line, Bracket& bracket, Prefix sample, int sampleWidth) {
  // A sample without width says nothing about how much fits.
  if (sampleWidth <= 0) return gallopUp(line, bracket);
  long long estimate = static_cast<long long>(sample.characters) * line.width / sampleWidth;
  long long lowest = bracket.fits.characters + 1;
  // -1 while neither a prefix that is too wide nor the line's end is known.
  long long highest = tooWideKnown(bracket) ? bracket.tooWide.characters - 1 : bracket.total;
  if (highest >= 0 && lowest > highest) return true;
  if (estimate < lowest) estimate = lowest;
  if (highest >= 0 && estimate > highest) estimate = highest;
  int width = probe(line, bracket, static_cast<int>(estimate));
  if (width < 0) return false;
  return width <= line.width ? gallopUp(line, bracket) : gallopDown(line, bracket);
}

// The longest prefix that fits, found by the font library's size queries, or characters = -1
// on failure.
Prefix searchFit(const Line& line) {
  Prefix failed{-1, 0};
  Bracket bracket{{0, 0}, {-1, 0}, -1};
  Prefix sample = extend(line, {0, 0}, kSampleCharacters);
  int sampleWidth = probe(line, bracket, sample.characters);
  if (sampleWidth < 0) return failed;
  if (bracket.fits.bytes == line.bytes) return bracket.fits;
  if (!searchFromEstimate(line, bracket, sample, sampleWidth)) return failed;
  if (bracket.fits.bytes == line.bytes) return bracket.fits;
  while (bracket.fits.characters + 1 < bracket.tooWide.characters) {
    int count =
        bracket.fits.characters + (bracket.tooWide.characters - bracket.fits.characters) / 2;
    if (probe(line, bracket, count) < 0) return failed;
  }
  return bracket.fits;
}

// The longest prefix that fits, found glyph by glyph from the cache. False when the cache
// cannot serve a character on the way, which leaves the line to the font library.
bool cachedFit(const Line& line, Prefix* fit) {
  GlyphRun run = kEmptyRun;
  Prefix at{0, 0};
  const char* text = reinterpret_cast<const char*>(line.text);
  while (at.bytes < line.bytes) {
    Uint16 code = 0;
    int length = servedCharacter(text + at.bytes, line.bytes - at.bytes, &code);
    if (length == 0) return false;
    const CachedGlyph* glyph = findGlyph(line.cache, code);
    if (!glyph) return false;
    GlyphRun longer = run;
    extendRun(line.cache, &longer, glyph);
    if (runWidth(longer) > line.width) break;
    run = longer;
    at.bytes += length;
    at.characters += 1;
  }
  *fit = at;
  return true;
}

// The longest prefix of the line that fits, or characters = -1 on failure.
Prefix longestFit(const Line& line) {
  Prefix fit{0, 0};
  if (glyphCacheServes(line.cache, line.font) && cachedFit(line, &fit)) return fit;
  return searchFit(line);
}

bool isBlank(unsigned char byte) { return byte == ' ' || byte == '\t'; }

// The characters that never start a line under the strict rules besides ㇰ to ㇿ (the small
// katakana for Ainu, U+31F0 to U+31FF), in code order: the small kana, the prolonged sound
// mark and the iteration marks.
constexpr unsigned kNoLineStart[] = {
    0x3005,                                  // 々
    0x3041, 0x3043, 0x3045, 0x3047, 0x3049,  // ぁぃぅぇぉ
    0x3063, 0x3083, 0x3085, 0x3087, 0x308E,  // っゃゅょゎ
    0x309D, 0x309E,                          // ゝゞ
    0x30A1, 0x30A3, 0x30A5, 0x30A7, 0x30A9,  // ァィゥェォ
    0x30C3, 0x30E3, 0x30E5, 0x30E7, 0x30EE,  // ッャュョヮ
    0x30F5, 0x30F6, 0x30FC, 0x30FD, 0x30FE,  // ヵヶーヽヾ
};

bool forbiddenAtLineStart(unsigned code) {
  if (code >= 0x31F0 && code <= 0x31FF) return true;
  return std::binary_search(std::begin(kNoLineStart), std::end(kNoLineStart), code);
}

// Whether the character at byte at of the line may not start a line. Every such character is
// a valid three-byte sequence; a sequence cut short by the line's end is none of them.
bool startsLineNever(const Line& line, int at) {
  const unsigned char* p = line.text + at;
  if (at + 3 > line.bytes || characterLength(p) != 3) return false;
  unsigned code = (p[0] & 0x0Fu) << 12 | (p[1] & 0x3Fu) << 6 | (p[2] & 0x3Fu);
  return forbiddenAtLineStart(code);
}

// The byte count of the whole line, with its newline when one ends it.
int wholeLine(const Line& line) { return line.bytes + (line.newline ? 1 : 0); }

// Whether the bytes before end hold anything but blanks.
bool holdsNonBlank(const Line& line, int end) {
  for (int i = 0; i < end; ++i) {
    if (!isBlank(line.text[i])) return true;
  }
  return false;
}

// The last break opportunity at or before limit that ends a line with something on it and
// starts the next with a character that may start a line, or 0 when there is none. The
// opportunities are computed over the text up to end only; the status of the last character
// there depends on what follows it, so limit stays below end.
int lastOpportunity(const Line& line, int limit, int end) {
  static bool tablesReady = false;
  if (!tablesReady) {
    init_linebreak();
    tablesReady = true;
  }
  char local[kStackBreaks];
  char* breaks = local;
  if (end > kStackBreaks) {
    breaks = static_cast<char*>(engineMalloc(static_cast<size_t>(end)));
    if (!breaks) return -1;
  }
  set_linebreaks_utf8(line.text, static_cast<size_t>(end), nullptr, breaks);
  int found = 0;
  for (int at = limit; at > 0; --at) {
    char status = breaks[at - 1];
    if ((status == LINEBREAK_ALLOWBREAK || status == LINEBREAK_MUSTBREAK) &&
        !startsLineNever(line, at) && holdsNonBlank(line, at)) {
      found = at;
      break;
    }
  }
  if (breaks != local) engineFree(breaks);
  return found;
}

// Where the line that starts with the fitting prefix ends: after the blanks that follow the
// prefix when the line ends there, else at the last break opportunity the prefix and those
// blanks reach, else (no opportunity) right after the prefix. -1 when memory is short.
int breakLine(const Line& line, Prefix fit) {
  if (fit.characters == 0) return 0;
  int hang = fit.bytes;
  while (hang < line.bytes && isBlank(line.text[hang])) ++hang;
  if (hang == line.bytes) return wholeLine(line);
  int end = hang + characterLength(line.text + hang);
  if (end > line.bytes) end = line.bytes;
  int at = lastOpportunity(line, hang, end);
  if (at < 0) return -1;
  return at > 0 ? at : fit.bytes;
}

}  // namespace

// How far past its start a line of that width is looked at. A line holds far fewer bytes
// than this (every glyph that takes room is at least a pixel wide, and a character at most four
// bytes), so the bound changes no line of any real text; it keeps a huge message without line
// breaks (a damaged save's) from being scanned to its end for every one of its lines.
namespace {
size_t lineScanLimit(int width) { return 16 * (static_cast<size_t>(width) + 1) + 64; }
}  // namespace

int measureTextWith(GlyphCache* cache, TTF_Font* font, const char* text, int width) {
  if (!font || !text || width < 0) return -1;
  size_t limit = lineScanLimit(width);
  size_t available = strnlen(text, limit);
  const char* newline = static_cast<const char*>(std::memchr(text, '\n', available));
  size_t bytes = newline ? static_cast<size_t>(newline - text) : available;
  if (bytes >= static_cast<size_t>(INT_MAX)) return -1;
  Line line{cache,
            font,
            reinterpret_cast<const unsigned char*>(text),
            static_cast<int>(bytes),
            width,
            newline != nullptr};
  if (line.bytes == 0) return wholeLine(line);
  Prefix fit = longestFit(line);
  if (fit.characters < 0) return -1;
  if (fit.bytes == line.bytes) return wholeLine(line);
  return breakLine(line, fit);
}

int measureText(TTF_Font* font, const char* text, int width) {
  return measureTextWith(nullptr, font, text, width);
}

long measureCallCount() { return sizeQueries; }
