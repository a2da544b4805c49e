#include "presentation/text_box.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "core/engine_alloc.h"
#include "play/text_lines.h"
#include "presentation/glyph_cache.h"
#include "presentation/layer_manager.h"
#include "presentation_fixture.h"
#include "script/comforts.h"

namespace {

class TextBoxTest : public VideoTest {
 protected:
  void SetUp() override {
    VideoTest::SetUp();
    unsetenv("TIRNEL_FONT");
    manager = createLayerManager();
    ASSERT_NE(manager, nullptr);
    ASSERT_NE(manager->font, nullptr) << "the Japanese serif face should be installed";
  }
  void TearDown() override {
    destroyLayerManager(manager);
    VideoTest::TearDown();
  }
  int textWidth(const std::string& text) {
    int width = 0, height = 0;
    TTF_SizeUTF8(manager->font, text.c_str(), &width, &height);
    return width;
  }
  std::vector<int> lineWidths(const TextBox* box) {
    std::vector<int> widths;
    for (int i = 0; i < box->lineCount; ++i) widths.push_back(box->lines[i]->w);
    return widths;
  }
  std::vector<int> widthsOf(const std::vector<std::string>& lines) {
    std::vector<int> widths;
    for (const std::string& line : lines) widths.push_back(textWidth(line));
    return widths;
  }
  // Pixels of the screen inside the rectangle that are white (a glyph's pixels).
  int whitePixels(int x, int y, int width, int height) {
    int count = 0;
    for (int j = y; j < y + height; ++j) {
      for (int i = x; i < x + width; ++i) count += screenAt(i, j) == kWhite;
    }
    return count;
  }
  Rgb screenAt(int x, int y) { return pixelAt(manager->screenSurface, x, y); }

  LayerManager* manager = nullptr;
};

struct LayoutCase {
  const char* text;
  std::vector<std::string> lines;
};

TEST_F(TextBoxTest, NewlinesSplitLinesAndAddNoEmptyOnes) {
  const LayoutCase cases[] = {
      {"Hello\nWorld", {"Hello", "World"}},
      {"Hello\n", {"Hello"}},
      {"Hello\n\nWorld", {"Hello", "World"}},
      {"\nHello", {"Hello"}},
      {"", {}},
      {"\n\n", {}},
  };
  TextBox* box = createTextBox(manager, 0, 0, 640, 480);
  ASSERT_NE(box, nullptr);
  for (const LayoutCase& c : cases) {
    SCOPED_TRACE(c.text);
    setText(manager, box, c.text);
    EXPECT_EQ(lineWidths(box), widthsOf(c.lines));
  }
}

TEST_F(TextBoxTest, LinesBreakWhereAReaderExpects) {
  struct Case {
    const char* text;
    const char* widthOf;  // the box is as wide as this text
    int extra;            // plus this many pixels
    std::vector<std::string> lines;
  };
  const Case cases[] = {
      // A word that fits stays on the line; the blank after it hangs.
      {"at the edge of the cliff, as it has stood",
       "at the edge of the cliff, as",
       0,
       {"at the edge of the cliff, as", "it has stood"}},
      {"Hello world again and again", "Hello world", 0, {"Hello world", "again and", "again"}},
      {"Hello world", "Hello world", 0, {"Hello world"}},
      {"Hello world", "Hello world", -1, {"Hello", "world"}},
      {"Hello world   ", "Hello world", 0, {"Hello world"}},
      // No continuation line starts with a blank, however many there are.
      {"aaaa    bbbb", "aaaa", 0, {"aaaa", "bbbb"}},
      // A word longer than the line breaks inside it.
      {"aaaaaaaaaa", "aaaa", 0, {"aaaa", "aaaa", "aa"}},
      {"ab aaaaaaaaaa", "aaaa", 0, {"ab", "aaaa", "aaaa", "aa"}},
      // An opening bracket does not end a line.
      {"say (yes)", "say (", 0, {"say", "(yes)"}},
      // Explicit newlines keep their meaning.
      {"Hello\nworld again", "world", 0, {"Hello", "world", "again"}},
      {"Hello world\nagain", "Hello world", 0, {"Hello world", "again"}},
      // Japanese breaks between characters, but "。", "、" and closing brackets never start
      // a line and opening brackets never end one.
      {"吾輩は猫である。名前はまだ無い。",
       "吾輩は猫である",
       0,
       {"吾輩は猫であ", "る。名前はまだ", "無い。"}},
      {"「はい」と言った、", "「はい", 0, {"「は", "い」と", "言っ", "た、"}},
      {"空は青い「海」", "空は青い「", 0, {"空は青い", "「海」"}},
      // No line starts with the prolonged sound mark, a small kana or an iteration mark: the
      // break before one moves back a character, over a run of them as far as it goes.
      {"あのロード", "あのロ", 0, {"あの", "ロード"}},
      {"あしたきょう", "あしたき", 0, {"あした", "きょう"}},
      {"パンとジャム", "パンとジ", 0, {"パンと", "ジャム"}},
      {"あと三ヶ月", "あと三", 0, {"あと", "三ヶ月"}},
      {"イㇰイㇰ", "イㇰイ", 0, {"イㇰ", "イㇰ"}},
      {"山の人々", "山の人", 0, {"山の", "人々"}},
      {"いすゞ", "いす", 0, {"い", "すゞ"}},
      {"あのちょっと", "あのちょ", 0, {"あの", "ちょっと"}},
      {"メニュー", "メニュ", 0, {"メ", "ニュー"}},
      {"Tirnel のメニュー", "Tirnel のメニュ", 0, {"Tirnel のメ", "ニュー"}},
      // Where no earlier break is left, the line still breaks between characters.
      {"ーーーー", "ーー", 0, {"ーー", "ーー"}},
      {"ロード", "ロ", 0, {"ロ", "ー", "ド"}},
      {"ァァァ", "ァ", 0, {"ァ", "ァ", "ァ"}},
      // A blank inside Japanese text is one more place to break, not the only one.
      {"東京は晴れ 大阪は雨です。", "東京は晴れ 大阪は", 0, {"東京は晴れ 大阪は", "雨です。"}},
      // Mixed text: the Latin word stays whole.
      {"これは Tirnel です。", "これは Tir", 0, {"これは", "Tirnel で", "す。"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(layoutLines(manager->font, c.text, textWidth(c.widthOf) + c.extra), c.lines);
  }
}

TEST_F(TextBoxTest, SetTextRendersTheLinesOfTheLayout) {
  TextBox* box = createTextBox(manager, 0, 0, static_cast<uint16_t>(textWidth("Hello world")), 480);
  setText(manager, box, "Hello world again and again");
  EXPECT_EQ(lineWidths(box), widthsOf({"Hello world", "again and", "again"}));
  for (int width : lineWidths(box)) EXPECT_LE(width, box->width);
  // A line of blanks alone is kept: it is how a text leaves a line empty.
  setText(manager, box, "one\n \ntwo");
  EXPECT_EQ(lineWidths(box), widthsOf({"one", " ", "two"}));
}

// The layout as it is made through the font library alone, with no glyph cache: its sizes
// measure the lines and TTF_RenderUTF8_Solid draws them. Each line is followed by zeros, as
// the library reads past the end of a line cut inside a character.
std::vector<SDL_Surface*> libraryLines(TTF_Font* font, const char* text, int width) {
  std::vector<SDL_Surface*> lines;
  for (std::string line : layoutLines(font, text, width)) {
    line.append(4, '\0');
    SDL_Surface* surface = TTF_RenderUTF8_Solid(font, line.c_str(), SDL_Color{255, 255, 255, 255});
    if (surface) lines.push_back(surface);
  }
  return lines;
}

// Whether two line surfaces hold the same bytes: size, palette, colour key and pixels.
bool sameLine(SDL_Surface* a, SDL_Surface* b) {
  if (a->w != b->w || a->h != b->h || a->pitch != b->pitch || a->flags != b->flags) return false;
  if (a->format->colorkey != b->format->colorkey ||
      a->format->palette->ncolors != b->format->palette->ncolors ||
      std::memcmp(a->format->palette->colors, b->format->palette->colors,
                  sizeof(SDL_Color) * static_cast<size_t>(a->format->palette->ncolors))) {
    return false;
  }
  return std::memcmp(a->pixels, b->pixels, static_cast<size_t>(a->pitch) * a->h) == 0;
}

TEST_F(TextBoxTest, SetTextGivesTheFontLibrarysLinesByteForByte) {
  std::string longJapanese;
  while (longJapanese.size() < 2000 * 3)
    longJapanese += "雨は朝から止まず、古い駅には誰もいなかった。";
  std::string longLatin;
  while (longLatin.size() < 1500) longLatin += "AVAST, To Wanda: the fjord lay quiet. ";
  const struct {
    std::string text;
    int width;
  } cases[] = {
      {"Hello world again and again", 120},
      {"AV To Wa Ty, LT AVAVAV.\nkerned pairs", 90},
      {"「吾輩は猫である。」名前はまだ無い。どこで生れたかとんと見当がつかぬ。", 200},
      {"これは Tirnel です。mixed 日本語 and Latin text", 150},
      {"e\xCC\x81t\xCC\x81"
       "e\xCC\x81 \xCC\x81"
       "first \xE0\xB8\x81 missing",
       80},
      {"cut \xF0\nshort \xE6\nends \xFF", 200},
      {"stray \xFF bytes and a \xEF\xBB\xBF"
       "mark \xF0\x9F\x98\x80",
       100},
      {"  blanks   between   words  \n \nend", 100},
      {longJapanese, 600},
      {longLatin, 600},
  };
  TextBox* box = createTextBox(manager, 0, 0, 640, 480);
  for (int pass = 0; pass < 2; ++pass) {  // the second time every glyph is cached
    for (const auto& c : cases) {
      SCOPED_TRACE(c.text.substr(0, 40));
      setTextBoxRect(manager, box, 0, 0, static_cast<uint16_t>(c.width), 480);
      setText(manager, box, c.text.c_str());
      std::vector<SDL_Surface*> expected = libraryLines(manager->font, c.text.c_str(), c.width);
      ASSERT_EQ(box->lineCount, static_cast<int>(expected.size()));
      for (int i = 0; i < box->lineCount; ++i) {
        EXPECT_TRUE(sameLine(box->lines[i], expected[i])) << "line " << i;
      }
      for (SDL_Surface* line : expected) SDL_FreeSurface(line);
    }
  }
  ASSERT_NE(manager->glyphCache, nullptr);
  EXPECT_GT(manager->glyphCache->glyphCount, 40);  // the lines really came from the cache
  // Choices and menu entries, which are not wrapped, too.
  clearTextBox(manager, box);
  addLine(manager, box, "To Wanda, AV 日本語");
  SDL_Surface* expected =
      TTF_RenderUTF8_Solid(manager->font, "To Wanda, AV 日本語", SDL_Color{255, 255, 255, 255});
  EXPECT_TRUE(sameLine(box->lines[0], expected));
  SDL_FreeSurface(expected);
}

TEST_F(TextBoxTest, LongJapaneseTextBreaksBetweenCharacters) {
  std::string text;
  for (int i = 0; i < 15; ++i) text += "日本語";  // 45 characters of one em each
  ASSERT_EQ(textWidth("日"), 20);
  TextBox* box = createTextBox(manager, 0, 0, 200, 480);
  setText(manager, box, text.c_str());
  EXPECT_EQ(lineWidths(box), (std::vector<int>{200, 200, 200, 200, 100}));
}

TEST_F(TextBoxTest, BytesThatFitNowhereAreSkipped) {
  TextBox* box = createTextBox(manager, 0, 0, 2, 480);
  setText(manager, box, "Hello, 日本語 world.");
  EXPECT_EQ(box->lineCount, 0);
  EXPECT_EQ(composeFrame(manager), 0);
  // Wide enough for "a" alone: the layout skips the wide character byte by byte (each stray
  // byte of it counts as a character of its own) and goes on after it.
  int narrow = textWidth("a");
  ASSERT_LT(narrow, textWidth("日"));
  ASSERT_LT(narrow, textWidth("\x97"));
  ASSERT_LT(narrow, textWidth("\xA5"));
  setTextBoxRect(manager, box, 0, 0, static_cast<uint16_t>(narrow), 480);
  setText(manager, box, "日a");
  EXPECT_EQ(lineWidths(box), std::vector<int>{narrow});
}

TEST_F(TextBoxTest, HighlightInvertsTheLinePixels) {
  TextBox* box = createTextBox(manager, 20, 30, 300, 200);
  addLine(manager, box, "First choice");
  addLine(manager, box, "Second choice");
  composeFrame(manager);
  SDL_Surface* screen = manager->screenSurface;
  int top = 30 + box->lines[0]->h;
  int width = box->lines[1]->w, height = box->lines[1]->h;
  std::vector<Uint32> before;
  for (int j = 0; j < height; ++j) {
    for (int i = 0; i < width; ++i) before.push_back(rawPixel(screen, 20 + i, top + j));
  }
  Uint32 firstLine = rawPixel(screen, 25, 35);
  setHighlight(manager, box, 1);
  EXPECT_EQ(composeFrame(manager), 0);
  size_t k = 0;
  for (int j = 0; j < height; ++j) {
    for (int i = 0; i < width; ++i, ++k) {
      ASSERT_EQ(rawPixel(screen, 20 + i, top + j), ~before[k]) << i << "," << j;
    }
  }
  EXPECT_EQ(rawPixel(screen, 25, 35), firstLine);
  EXPECT_EQ(screenAt(20 + width, top), kBlack);  // the line's own width, not the box's
  // Adding a line drops the highlight.
  addLine(manager, box, "Third choice");
  EXPECT_EQ(box->highlight, -1);
}

TEST_F(TextBoxTest, LineAtFindsTheLineUnderThePoint) {
  TextBox* box = createTextBox(manager, 10, 20, 300, 100);
  addLine(manager, box, "Alpha");
  addLine(manager, box, "Beta beta");
  int h0 = box->lines[0]->h, w0 = box->lines[0]->w;
  int h1 = box->lines[1]->h;
  struct Point {
    int x, y, line;
  };
  const Point points[] = {
      {10, 20, 0},           {9, 20, -1},      {10 + w0 - 1, 20, 0}, {10 + w0, 20, -1},
      {10, 20 + h0 - 1, 0},  {10, 20 + h0, 1}, {10, 19, -1},         {10, 20 + h0 + h1 - 1, 1},
      {10, 20 + h0 + h1, -1}};
  for (const Point& p : points) {
    EXPECT_EQ(lineAt(box, p.x, p.y), p.line) << p.x << "," << p.y;
  }
  EXPECT_EQ(lineAt(nullptr, 10, 20), -1);
}

TEST_F(TextBoxTest, BoxOfHeightZeroStillShowsItsFirstLine) {
  TextBox* box = createTextBox(manager, 0, 0, 640, 0);
  addLine(manager, box, "AAAA");
  addLine(manager, box, "BBBB");
  composeFrame(manager);
  int h = box->lines[0]->h;
  EXPECT_GT(whitePixels(0, 0, 100, h), 0);
  EXPECT_EQ(whitePixels(0, h, 100, h), 0);
}

TEST_F(TextBoxTest, BoxesRestoreTheLayerPictureAndTheNewestLiesBelow) {
  TextBox* older = createTextBox(manager, 0, 0, 300, 100);
  addLine(manager, older, "Older box");
  createTextBox(manager, 0, 0, 300, 100);  // newer and empty: drawn first, so it wipes nothing
  EXPECT_EQ(composeFrame(manager), 0);
  int h = older->lines[0]->h;
  EXPECT_GT(whitePixels(0, 0, 300, h), 0);
  // Clearing alone marks nothing: the old line stays on the screen.
  clearTextBox(manager, older);
  EXPECT_EQ(composeFrame(manager), 1);
  EXPECT_GT(whitePixels(0, 0, 300, h), 0);
  // The next drawing restores the layer picture under the box, which wipes it.
  setHighlight(manager, older, -1);
  EXPECT_EQ(composeFrame(manager), 0);
  EXPECT_EQ(whitePixels(0, 0, 300, h), 0);
  // Moving a box rebuilds the whole picture, so its old area is repainted.
  addLine(manager, older, "Moved");
  composeFrame(manager);
  setTextBoxRect(manager, older, 320, 200, 300, 100);
  EXPECT_EQ(manager->redrawAll, 1);
  EXPECT_EQ(composeFrame(manager), 0);
  EXPECT_GT(whitePixels(320, 200, 300, h), 0);
}

TEST_F(TextBoxTest, TranslucentBoxShadesTheLayerPictureUnderIt) {
  SDL_FillRect(manager->layerSurface, nullptr,
               SDL_MapRGB(manager->layerSurface->format, 255, 255, 255));
  TextBox* box = createTextBox(manager, 100, 100, 200, 100);
  EXPECT_EQ(setTranslucent(manager, box, 1), 1);
  EXPECT_EQ(setTranslucent(manager, nullptr, 1), 0);
  composeFrame(manager);
  Rgb shaded = screenAt(150, 150);
  EXPECT_NEAR(shaded.r, 155, 2);
  EXPECT_EQ(screenAt(299, 199), shaded);
  EXPECT_EQ(screenAt(300, 150), kBlack);  // outside the box the screen was never drawn
  setTranslucent(manager, box, 0);
  composeFrame(manager);
  EXPECT_EQ(screenAt(150, 150), kWhite);
}

TEST_F(TextBoxTest, HiddenBoxIsNotDrawn) {
  SDL_FillRect(manager->layerSurface, nullptr,
               SDL_MapRGB(manager->layerSurface->format, 255, 255, 255));
  TextBox* box = createTextBox(manager, 0, 0, 100, 100);
  EXPECT_EQ(setTextBoxHidden(manager, box, 1), 1);
  EXPECT_EQ(setTextBoxHidden(manager, nullptr, 1), 0);
  EXPECT_EQ(composeFrame(manager), 0);
  EXPECT_EQ(screenAt(50, 50), kBlack);
}

TEST_F(TextBoxTest, BuffersStartAtTheirFirstSizeAndDouble) {
  TextBox* box = createTextBox(manager, 0, 0, 65535, 480);
  // The line buffer also holds the terminating zero, so a line of 1000 bytes needs 2000.
  const struct {
    size_t bytes;
    int capacity;
  } lines[] = {{2, 1000}, {999, 1000}, {1000, 2000}, {1500, 2000}};
  for (const auto& line : lines) {
    SCOPED_TRACE(line.bytes);
    std::string text(line.bytes, 'i');
    setText(manager, box, text.c_str());
    EXPECT_EQ(manager->lineBufferCapacity, line.capacity);
    EXPECT_EQ(lineWidths(box), (std::vector<int>{textWidth(text)}));
  }
  EXPECT_EQ(box->lineCapacity, 8);
  for (int i = 0; i < 8; ++i) addLine(manager, box, "line");
  EXPECT_EQ(box->lineCapacity, 16);  // doubled for the ninth line
}

TEST_F(TextBoxTest, RunningOutOfMemoryDropsLinesButKeepsTheBox) {
  failAllocation(1);
  EXPECT_EQ(createTextBox(manager, 0, 0, 100, 100), nullptr);
  TextBox* box = createTextBox(manager, 0, 0, 300, 100);
  ASSERT_NE(box, nullptr);
  // Another box's line loads the glyphs first, so the next allocation is the one named below.
  addLine(manager, createTextBox(manager, 0, 200, 300, 100), "also dropped");
  failAllocation(1);  // the line array
  addLine(manager, box, "dropped");
  EXPECT_EQ(box->lineCount, 0);
  failAllocation(1);  // the line buffer
  setText(manager, box, "also dropped");
  EXPECT_EQ(box->lineCount, 0);
  setText(manager, box, "shown\nshown too");
  EXPECT_EQ(box->lineCount, 2);
  EXPECT_EQ(composeFrame(manager), 0);
}

TEST_F(VideoTest, WithoutAFontTextKeepsNoLines) {
  writeFile("not-a-font.ttf", "plain text, not a face");
  setenv("TIRNEL_FONT", "not-a-font.ttf", 1);
  LayerManager* manager = createLayerManager();
  unsetenv("TIRNEL_FONT");
  ASSERT_NE(manager, nullptr);
  EXPECT_EQ(manager->font, nullptr);
  TextBox* box = createTextBox(manager, 0, 0, 640, 480);
  setText(manager, box, "Nothing to see");
  addLine(manager, box, "nor here");
  EXPECT_EQ(box->lineCount, 0);
  setHighlight(manager, box, 0);
  EXPECT_EQ(composeFrame(manager), 0);
  EXPECT_EQ(lineAt(box, 0, 0), -1);
  destroyLayerManager(manager);
}

// The rows of the screen that the tests of a revealed text and of the click mark look at.
constexpr int kSeenRows = 100;

// The screen's pixels inside the rectangle, row by row.
std::vector<Uint32> pixelsOf(SDL_Surface* screen, int x, int y, int width, int height) {
  std::vector<Uint32> pixels;
  for (int j = y; j < y + height; ++j) {
    for (int i = x; i < x + width; ++i) pixels.push_back(rawPixel(screen, i, j));
  }
  return pixels;
}

// A revealed text draws what setText of its first bytes alone would draw, in either style.
TEST_F(TextBoxTest, ARevealedTextDrawsItsFirstBytesAsTheirOwnText) {
  const std::string text = "Hello world\nagain 日本語";  // 12 + 6 + 9 bytes, two lines
  const struct {
    int bytes;
    std::string shows;
  } cases[] = {
      {0, ""},
      {5, "Hello"},
      {11, "Hello world"},
      {12, "Hello world"},  // the newline: the first line whole, nothing of the second
      {15, "Hello world\naga"},
      {19, "Hello world\nagain "},  // inside a character: cut back to its start
      {20, "Hello world\nagain "},
      {21, "Hello world\nagain 日"},
      {26, "Hello world\nagain 日本"},
      {27, text},
      {1000, text},
      {-1, text},
  };
  for (bool smooth : {false, true}) {
    SCOPED_TRACE(smooth ? "smooth" : "plain");
    if (smooth) setSmoothText(manager, EdgeShadow, 0xFF0000);
    TextBox* box = createTextBox(manager, 20, 30, 600, 200);
    for (const auto& c : cases) {
      SCOPED_TRACE(c.bytes);
      setText(manager, box, text.c_str());
      setTextRevealed(manager, box, c.bytes);
      EXPECT_EQ(composeFrame(manager), 0);
      std::vector<Uint32> revealed = pixelsOf(manager->screenSurface, 0, 0, 640, kSeenRows);
      // Asking again for the same cut draws nothing new.
      setTextRevealed(manager, box, c.bytes);
      EXPECT_EQ(composeFrame(manager), 1);
      setText(manager, box, c.shows.c_str());
      composeFrame(manager);
      EXPECT_EQ(revealed, pixelsOf(manager->screenSurface, 0, 0, 640, kSeenRows));
    }
    // Every setText shows its whole text again.
    setText(manager, box, text.c_str());
    composeFrame(manager);
    std::vector<Uint32> whole = pixelsOf(manager->screenSurface, 0, 0, 640, kSeenRows);
    setTextRevealed(manager, box, 0);
    composeFrame(manager);
    EXPECT_EQ(whitePixels(0, 0, 640, kSeenRows), 0);
    setText(manager, box, text.c_str());
    composeFrame(manager);
    EXPECT_EQ(pixelsOf(manager->screenSurface, 0, 0, 640, kSeenRows), whole);
    setTextBoxHidden(manager, box, 1);
  }
}

// The mark is the triangle of the given rows at (x, y); everything else is as before it.
void expectMark(SDL_Surface* screen, const std::vector<Uint32>& before, int x, int y) {
  Uint32 white = SDL_MapRGB(screen->format, 255, 255, 255);
  size_t k = 0;
  for (int j = 0; j < kSeenRows; ++j) {
    for (int i = 0; i < 640; ++i, ++k) {
      int row = j - y, column = i - x;
      bool mark = row >= 0 && row < 8 && column >= row / 2 && column < 8 - row / 2;
      ASSERT_EQ(rawPixel(screen, i, j), mark ? white : before[k]) << i << "," << j;
    }
  }
}

TEST_F(TextBoxTest, TheClickMarkFollowsTheLastLineShown) {
  int h = TTF_FontHeight(manager->font);
  int hello = textWidth("Hello");
  const struct {
    const char* text;
    int revealed;
    uint16_t width, height;
    int x, y;  // the mark's top-left corner from the box's; y -1: not drawn at all
  } cases[] = {
      {"Hello world\nagain", -1, 600, 200, textWidth("again") + 2, h + (h - 8) / 2},
      {"Hello world\nagain", 5, 600, 200, hello + 2, (h - 8) / 2},
      {"Hello world\nagain", 0, 600, 200, 0, (h - 8) / 2},
      {"", -1, 600, 200, 0, (h - 8) / 2},
      // No room beside the line: at the start of the next one.
      {"Hello", -1, static_cast<uint16_t>(hello + 9), 200, 0, h + (h - 8) / 2},
      {"Hello", -1, static_cast<uint16_t>(hello + 10), 200, hello + 2, (h - 8) / 2},
      // The next line lies below the box: the mark keeps inside it, so it is not drawn.
      {"Hello", -1, static_cast<uint16_t>(hello + 9), static_cast<uint16_t>(h), 0, -1},
  };
  TextBox* box = createTextBox(manager, 20, 30, 600, 200);
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.text) + " " + std::to_string(c.width));
    setTextBoxRect(manager, box, 20, 30, c.width, c.height);
    setText(manager, box, c.text);
    setTextRevealed(manager, box, c.revealed);
    composeFrame(manager);
    std::vector<Uint32> before = pixelsOf(manager->screenSurface, 0, 0, 640, kSeenRows);
    (void)takeChangedArea(manager, nullptr);
    setClickMarkerVisible(manager, box, 1);
    // A mark that cannot show changes nothing; one that shows, its own 8x8 pixels alone.
    EXPECT_EQ(composeFrame(manager), c.y < 0 ? 1 : 0);
    SDL_Rect area = {0, 0, 0, 0};
    if (c.y < 0) {
      EXPECT_EQ(pixelsOf(manager->screenSurface, 0, 0, 640, kSeenRows), before);
      EXPECT_FALSE(takeChangedArea(manager, &area));
      continue;
    }
    expectMark(manager->screenSurface, before, 20 + c.x, 30 + c.y);
    ASSERT_TRUE(takeChangedArea(manager, &area));
    EXPECT_EQ(area.x, 20 + c.x);
    EXPECT_EQ(area.y, 30 + c.y);
    EXPECT_EQ(area.w, 8);
    EXPECT_EQ(area.h, 8);
    setClickMarkerVisible(manager, box, 0);
    EXPECT_EQ(composeFrame(manager), 0);
    EXPECT_EQ(pixelsOf(manager->screenSurface, 0, 0, 640, kSeenRows), before);
    EXPECT_TRUE(takeChangedArea(manager, &area));
  }
}

// A change confined to a part of the screen (the click mark, text appearing) draws only that
// part, and the window is given only that part; what it draws there must be exactly what
// drawing every box again gives, in every style, with a highlighted line, a translucent box
// and a second box overlapping the first.
TEST_F(TextBoxTest, DrawingConfinedToAnAreaGivesWhatAWholeDrawingGives) {
  const std::string text = "Hello world, a longer line\nagain 日本語の文";
  for (int edge : {-1, static_cast<int>(EdgeNone), static_cast<int>(EdgeShadow),
                   static_cast<int>(EdgeOutline)}) {
    SCOPED_TRACE(edge);
    destroyLayerManager(manager);
    manager = createLayerManager();
    ASSERT_NE(manager, nullptr);
    if (edge >= 0) setSmoothText(manager, edge, 0x2040A0);
    // A picture under the text with a different colour at every pixel.
    SDL_Surface* picture = manager->layerSurface;
    for (int y = 0; y < picture->h; ++y) {
      for (int x = 0; x < picture->w; ++x) {
        SDL_Rect dot = {static_cast<Sint16>(x), static_cast<Sint16>(y), 1, 1};
        SDL_FillRect(picture, &dot, SDL_MapRGB(picture->format, Uint8(x), Uint8(y), Uint8(x ^ y)));
      }
    }
    TextBox* list = createTextBox(manager, 300, 50, 300, 120);
    addLine(manager, list, "First choice");
    addLine(manager, list, "Second choice");
    setHighlight(manager, list, 1);
    TextBox* box = createTextBox(manager, 20, 60, 400, 150);
    setTranslucent(manager, box, 1);
    setText(manager, box, text.c_str());
    setTextRevealed(manager, box, 0);
    markTextChanged(manager);
    ASSERT_EQ(composeFrame(manager), 0);
    EXPECT_FALSE(takeChangedArea(manager, nullptr));
    // Each step as the reader comforts take it: text appearing, then the mark blinking.
    std::vector<std::function<void()>> steps;
    for (int bytes = 1; bytes <= static_cast<int>(text.size()); bytes += 3) {
      steps.push_back([&, bytes] { setTextRevealed(manager, box, bytes); });
    }
    steps.push_back([&] { setTextRevealed(manager, box, -1); });
    for (int blink = 0; blink < 4; ++blink) {
      steps.push_back([&, blink] { setClickMarkerVisible(manager, box, blink % 2 == 0); });
    }
    for (size_t i = 0; i < steps.size(); ++i) {
      SCOPED_TRACE(i);
      steps[i]();
      ASSERT_EQ(composeFrame(manager), 0);
      SDL_Rect area = {0, 0, 0, 0};
      ASSERT_TRUE(takeChangedArea(manager, &area));
      EXPECT_LE(area.w * area.h, 420 * 170);  // the box and its edges, not the screen
      std::vector<Uint32> confined = pixelsOf(manager->screenSurface, 0, 0, 640, 480);
      markTextChanged(manager);
      ASSERT_EQ(composeFrame(manager), 0);
      EXPECT_FALSE(takeChangedArea(manager, nullptr));
      ASSERT_EQ(confined, pixelsOf(manager->screenSurface, 0, 0, 640, 480));
    }
  }
}

// Every row of the screen, for a box at the top of the screen, far above it and as high as a
// box goes: the line under the point is the one whose place the row crosses, numbered from
// the text's first line, and a point just right of the line is under none.
void expectLinesUnderEveryRow(LayerManager* manager, TextBox* box, int count,
                              const std::function<int(int)>& widthOf) {
  int h = box->lineInfo[0].height;
  for (int boxY : {0, -10000, static_cast<int>(SHRT_MIN)}) {
    SCOPED_TRACE(boxY);
    setTextBoxRect(manager, box, 0, static_cast<int16_t>(boxY), 640, 65535);
    for (int y = 0; y < kScreenHeight; ++y) {
      int line = (y - boxY) / h;
      ASSERT_EQ(lineAt(box, 0, y), line < count ? line : -1) << y;
      if (line < count) {
        ASSERT_EQ(lineAt(box, widthOf(line), y), -1) << y;
      }
    }
  }
}

// The highest box shows the rows of its lines as far down as the screen goes.
TEST_F(TextBoxTest, AListLongerThanAnyBoxCanShowKeepsWhatABoxShows) {
  const int choices = 20000;
  auto choice = [](int i) { return "Choice " + std::to_string(i); };
  TextBox* box = createTextBox(manager, 0, 0, 640, 480);
  for (int i = 0; i < choices; ++i) addLine(manager, box, choice(i).c_str());
  int h = box->lines[0]->h;
  // The lines that some rectangle brings onto the screen, and the one after them.
  int kept = (-SHRT_MIN + kScreenHeight) / h + 2;
  EXPECT_LE(box->lineCount, kept + 1);
  EXPECT_EQ(box->lineCount + box->linesLeftOut, choices);
  expectLinesUnderEveryRow(manager, box, choices, [&](int i) { return textWidth(choice(i)); });
  EXPECT_EQ(composeFrame(manager), 0);
  EXPECT_GT(whitePixels(0, kScreenHeight - h, 640, h), 0);
  // A highlight on a line left out is kept as given and draws nothing.
  std::vector<Uint32> before = pixelsOf(manager->screenSurface, 0, 0, 640, kScreenHeight);
  setHighlight(manager, box, choices - 1);
  EXPECT_EQ(composeFrame(manager), 0);
  EXPECT_EQ(box->highlight, choices - 1);
  EXPECT_EQ(pixelsOf(manager->screenSurface, 0, 0, 640, kScreenHeight), before);
  // A line added past them still drops the highlight; an empty one adds no line.
  addLine(manager, box, "");
  EXPECT_EQ(box->highlight, choices - 1);
  addLine(manager, box, "A note");
  EXPECT_EQ(box->highlight, -1);
  EXPECT_EQ(box->linesLeftOut, choices - box->lineCount + 1);
  // Clearing the box lets it keep lines again.
  clearTextBox(manager, box);
  addLine(manager, box, "Again");
  EXPECT_EQ(lineWidths(box), widthsOf({"Again"}));
}

// A message longer than any box shows is laid out, and kept for revealing, only as far as a
// box shows it, from whatever rectangle the box has when it is set.
TEST_F(TextBoxTest, AMessageLongerThanAnyBoxCanShowIsLaidOutAsFarAsABoxShows) {
  const int lines = 100000;
  auto line = [](int i) { return "Line " + std::to_string(i); };
  std::string text;
  for (int i = 0; i < lines; ++i) text += line(i) + "\n";
  TextBox* box = createTextBox(manager, 0, 0, 640, 480);
  setText(manager, box, text.c_str());
  int count = box->lineCount;
  EXPECT_LE(count, (-SHRT_MIN + kScreenHeight) / box->lines[0]->h + 3);
  std::vector<std::string> first;
  size_t bytes = 0;
  for (int i = 0; i < count; ++i) {
    first.push_back(line(i));
    bytes += line(i).size() + 1;
  }
  EXPECT_EQ(lineWidths(box), widthsOf(first));
  EXPECT_EQ(box->textBytes, static_cast<int>(bytes));
  expectLinesUnderEveryRow(manager, box, lines, [&](int i) { return textWidth(line(i)); });
  // A cut past what is kept shows the text whole, as the lines it falls in are left out.
  setTextRevealed(manager, box, static_cast<int>(text.size()) - 3);
  EXPECT_EQ(box->revealed, -1);
  // A run of newlines between lines, however long, adds no line.
  setTextBoxRect(manager, box, 0, 0, 640, 480);
  setText(manager, box, ("A" + std::string(1000000, '\n') + "B").c_str());
  EXPECT_EQ(lineWidths(box), widthsOf({"A", "B"}));
}

// invertRect on surfaces of every pixel size: the complement lands in the target, clipped at
// its right and bottom edges, and source pixels outside the source read as 0.
class InvertRectTest : public VideoTest, public ::testing::WithParamInterface<int> {};

SDL_Surface* makeSurface(int bytes) {
  const Uint32 masks[][3] = {
      {0, 0, 0}, {0xF800, 0x07E0, 0x001F}, {0xFF0000, 0xFF00, 0xFF}, {0xFF0000, 0xFF00, 0xFF}};
  const Uint32* m = masks[bytes - 1];
  return SDL_CreateRGBSurface(0, 4, 3, bytes * 8, m[0], m[1], m[2], 0);
}

Uint8* pixelBytes(SDL_Surface* surface, int x, int y) {
  return static_cast<Uint8*>(surface->pixels) + y * surface->pitch +
         x * surface->format->BytesPerPixel;
}

TEST_P(InvertRectTest, WritesTheComplementClippedToTheTarget) {
  int bytes = GetParam();
  SDL_Surface* source = makeSurface(bytes);
  SDL_Surface* target = makeSurface(bytes);
  ASSERT_NE(source, nullptr);
  ASSERT_NE(target, nullptr);
  for (int y = 0; y < 3; ++y) {
    for (int x = 0; x < 4; ++x) {
      for (int b = 0; b < bytes; ++b) pixelBytes(source, x, y)[b] = Uint8(16 * y + 4 * x + b + 1);
    }
  }
  SDL_Rect from = {1, 0, 10, 2};
  SDL_Rect to = {2, 1, 0, 0};
  invertRect(source, &from, target, &to);
  EXPECT_EQ(to.x, 2);
  EXPECT_EQ(to.y, 1);
  EXPECT_EQ(to.w, 2);  // clipped at the target's right edge
  EXPECT_EQ(to.h, 2);
  for (int y = 0; y < 3; ++y) {
    for (int x = 0; x < 4; ++x) {
      bool inside = x >= 2 && y >= 1;
      for (int b = 0; b < bytes; ++b) {
        Uint8 expected = inside ? Uint8(~pixelBytes(source, x - 1, y - 1)[b]) : 0;
        EXPECT_EQ(pixelBytes(target, x, y)[b], expected) << x << "," << y << " byte " << b;
      }
    }
  }
  // A source rectangle reaching past the source reads 0 there, so the target gets all ones.
  SDL_Rect past = {3, 2, 2, 1};
  SDL_Rect corner = {0, 0, 0, 0};
  invertRect(source, &past, target, &corner);
  for (int b = 0; b < bytes; ++b) {
    EXPECT_EQ(pixelBytes(target, 0, 0)[b], Uint8(~pixelBytes(source, 3, 2)[b]));
    EXPECT_EQ(pixelBytes(target, 1, 0)[b], 0xFF);
  }
  // Without rectangles the whole source goes to the target's top-left corner.
  invertRect(source, nullptr, target, nullptr);
  EXPECT_EQ(pixelBytes(target, 3, 2)[0], Uint8(~pixelBytes(source, 3, 2)[0]));
  SDL_FreeSurface(source);
  SDL_FreeSurface(target);
}

INSTANTIATE_TEST_SUITE_P(PixelSizes, InvertRectTest, ::testing::Values(1, 2, 3, 4));

}  // namespace
