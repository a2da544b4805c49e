// The reader comforts, played through the scripted driver: each one off (the game has no
// Comforts element), where its keys must leave the screen and the state byte for byte as they
// were, and on, where the picture shows what it does.
#include <SDL/SDL_ttf.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "core/engine_clock.h"
#include "core/engine_context.h"
#include "core/input.h"
#include "core/program.h"
#include "core/window_scale.h"
#include "persistence/local_save.h"
#include "persistence/read_set.h"
#include "persistence/save_file.h"
#include "play/pixels.h"
#include "play/play_driver.h"
#include "player/backlog.h"
#include "player/backlog_view.h"
#include "player/hidden_window.h"
#include "player/reader_comforts.h"
#include "player/scenario_task.h"
#include "player/system_menu.h"
#include "presentation/layer_manager.h"
#include "presentation/text_box.h"
#include "script/containers.h"
#include "script/execution.h"
#include "script/script_context.h"
#include "script/text_buffer.h"
#include "support/fault_sweep.h"
#include "support/files.h"
#include "support/images.h"

namespace {

constexpr Rgb kRed{255, 0, 0};
constexpr Rgb kBlue{0, 0, 255};

const char* kLayers = R"(<?xml version="1.0"?>
<LayerList>
  <Layer><name>bg</name><priority>0</priority>
    <x>0</x><y>0</y><width>640</width><height>480</height></Layer>
</LayerList>
)";

const char* kVariables = R"(<?xml version="1.0"?>
<VariableList><variable type="local">score</variable></VariableList>
)";

// A game of one layer whose Settings.xml switches on the comforts given as child elements
// (none: no Comforts element at all).
void writeGame(const std::string& start, const std::string& comforts = "") {
  writeFile("ta/Layers.xml", kLayers);
  writeFile("ta/Variables.xml", kVariables);
  writeFile("ta/start", start);
  if (!comforts.empty()) {
    writeFile("ta/Settings.xml", "<?xml version=\"1.0\"?>\n<Settings><Comforts>" + comforts +
                                     "</Comforts></Settings>\n");
  }
  writeFile("ga/red.bmp", solidBmp(640, 480, kRed));
  writeFile("ga/blue.bmp", solidBmp(640, 480, kBlue));
  writeFile("ma/placeholder", "");
  writeFile("sa/placeholder", "");
}

LayerManager* manager() { return static_cast<LayerManager*>(engineGet(EngineSlotLayerManager)); }

std::string message(const PlayDriver& play) { return messageText(play.scenario()->script); }

// The bytes of a rectangle of a surface, to compare two pictures exactly.
std::string pixels(SDL_Surface* surface, int x, int y, int width, int height) {
  std::string bytes;
  for (int j = y; j < y + height; ++j) {
    for (int i = x; i < x + width; ++i) {
      Uint32 value = rawPixel(surface, i, j);
      bytes.append(reinterpret_cast<const char*>(&value), sizeof value);
    }
  }
  return bytes;
}

SDL_Surface* screen() { return static_cast<SDL_Surface*>(engineGet(EngineSlotScreen)); }

std::string wholeScreen() { return pixels(screen(), 0, 0, kScreenWidth, kScreenHeight); }

// The rightmost column of the rectangle that holds a pixel other than the background's; -1
// when every pixel is the background.
int lastInkColumn(int x, int y, int width, int height, Rgb background) {
  int last = -1;
  for (int j = y; j < y + height; ++j) {
    for (int i = x; i < x + width; ++i) {
      if (!(pixelAt(screen(), i, j) == background)) last = std::max(last, i);
    }
  }
  return last;
}

// True when some pixel of the rectangle is neither the background nor pure white: a shade
// between the two, as only anti-aliased glyphs draw it.
bool hasIntermediateShades(int x, int y, int width, int height, Rgb background) {
  for (int j = y; j < y + height; ++j) {
    for (int i = x; i < x + width; ++i) {
      Rgb p = pixelAt(screen(), i, j);
      if (!(p == background) && !(p == Rgb{255, 255, 255})) return true;
    }
  }
  return false;
}

// Everything of the play a key could change: the picture, the window, the scenario's state and
// position, its message, its variables, the pointer and the files beside the game.
struct Snapshot {
  std::string picture;
  std::string window;
  int windowWidth;
  void (*state)(Task*);
  std::string message;
  int position;
  int score;
  int lineCount;
  int pointerX, pointerY;
  std::vector<std::string> files;
  bool operator==(const Snapshot&) const = default;
};

Snapshot snapshot(const PlayDriver& play) {
  Snapshot s;
  s.picture = wholeScreen();
  SDL_Surface* display = displaySurface();
  s.window = pixels(display, 0, 0, display->w, display->h);
  s.windowWidth = display->w;
  s.state = play.scenarioState();
  s.message = message(play);
  s.position = play.scenario()->script->position;
  s.score = entryNumber(dictionaryFind(play.scenario()->script->variables, "score", true));
  s.lineCount = play.scenario()->messageBox->lineCount;
  s.pointerX = pointerX();
  s.pointerY = pointerY();
  for (const auto& entry : std::filesystem::directory_iterator(".")) {
    s.files.push_back(entry.path().filename().string());
  }
  std::sort(s.files.begin(), s.files.end());
  return s;
}

// What a reader does to ask for each comfort.
struct ComfortAction {
  const char* name;
  void (*act)(PlayDriver& play);
};

const ComfortAction kActions[] = {
    {"wheel up", [](PlayDriver& p) { p.click(300, 200, SDL_BUTTON_WHEELUP); }},
    {"wheel down", [](PlayDriver& p) { p.click(300, 200, SDL_BUTTON_WHEELDOWN); }},
    {"middle click", [](PlayDriver& p) { p.click(300, 200, SDL_BUTTON_MIDDLE); }},
    {"PageUp", [](PlayDriver& p) { p.press(SDLK_PAGEUP); }},
    {"PageDown", [](PlayDriver& p) { p.press(SDLK_PAGEDOWN); }},
    {"F5", [](PlayDriver& p) { p.press(SDLK_F5); }},
    {"F9", [](PlayDriver& p) { p.press(SDLK_F9); }},
    {"F10", [](PlayDriver& p) { p.press(SDLK_F10); }},
    {"a", [](PlayDriver& p) { p.press(SDLK_a); }},
    {"h", [](PlayDriver& p) { p.press(SDLK_h); }},
    {"-", [](PlayDriver& p) { p.press(SDLK_MINUS); }},
    {"=", [](PlayDriver& p) { p.press(SDLK_EQUALS); }},
    {"keypad +", [](PlayDriver& p) { p.press(SDLK_KP_PLUS); }},
    {"Ctrl held",
     [](PlayDriver& p) {
       p.hold(KMOD_LCTRL);
       p.frames(20);
       p.hold(KMOD_NONE);
     }},
};

const char* kStops = "#bg red.bmp\n@One.\n@Two.\n@Three.\n@Four.\n";

// Without a Comforts element the comfort keys are what the key table made them before: keys
// without a meaning. Played at a message and at a choice list.
TEST(ComfortsOff, EveryComfortKeyLeavesTheScreenAndTheStateAsTheyWere) {
  writeGame(
      "#bg red.bmp\n@One.\n@Two.\n!\nLeft,left\nRight,right\n!\n#label left\n@Left.\n"
      "#label right\n@Right.\n");
  writeFile("QuickSave.xml", "<LocalSave/>");  // even a quick slot is never read
  PlayDriver play;
  ASSERT_TRUE(play.start());
  ASSERT_EQ(readerComforts(play.scenario()), nullptr);
  play.move(10, 10);
  for (int stop = 0; stop < 2; ++stop) {
    for (const ComfortAction& action : kActions) {
      play.frames(2);
      Snapshot before = snapshot(play);
      action.act(play);
      play.frames(2);
      EXPECT_TRUE(snapshot(play) == before) << action.name << " at stop " << stop;
    }
    play.press(SDLK_SPACE);
    play.press(SDLK_SPACE);
  }
  EXPECT_EQ(play.scenarioState(), stateChoice);
}

// A comfort key pressed in the same drain as Space leaves Space's code: the frame still reads
// on, as it did before the comforts existed.
TEST(ComfortsOff, AComfortKeyInTheSameDrainKeepsTheEarlierCode) {
  writeGame("@1.\n@2.\n@3.\n@4.\n@5.\n@6.\n@7.\n@8.\n");
  PlayDriver play;
  ASSERT_TRUE(play.start());
  for (SDLKey key : {SDLK_PAGEUP, SDLK_F5, SDLK_F9, SDLK_F10, SDLK_PAGEDOWN, SDLK_KP_MINUS}) {
    std::string before = message(play);
    SDL_Event event = {};
    event.type = SDL_KEYDOWN;
    event.key.keysym.sym = SDLK_SPACE;
    SDL_PushEvent(&event);
    event.key.keysym.sym = key;
    SDL_PushEvent(&event);
    event.type = SDL_MOUSEBUTTONDOWN;
    event.button.button = SDL_BUTTON_WHEELUP;
    SDL_PushEvent(&event);
    play.frames(1);
    EXPECT_NE(message(play), before) << key;
  }
}

TEST(SmoothText, DrawsShadesAtTheGlyphEdgesWhereThePlainTextHasNone) {
  struct Case {
    const char* comforts;
    bool shades;
  };
  for (Case c : {Case{"", false}, Case{"<clickMarker/>", false}, Case{"<smoothText/>", true},
                 Case{"<smoothText>outline #00ff00</smoothText>", true}}) {
    writeGame("#bg red.bmp\n@Wavy text, round glyphs: oOsS.\n", c.comforts);
    PlayDriver play;
    ASSERT_TRUE(play.start());
    play.frames(2);
    ASSERT_GT(lastInkColumn(0, 0, 640, 40, kRed), 50) << c.comforts;
    EXPECT_EQ(hasIntermediateShades(0, 0, 640, 40, kRed), c.shades) << c.comforts;
    play.quit();
  }
}

// A highlighted choice is drawn inverted: with smooth text it still has dark glyphs on a light
// bar, and the line below stays as it was.
TEST(SmoothText, AHighlightedChoiceStillReadsClearly) {
  writeGame("#bg red.bmp\n@Pick.\n!\nNorth,n\nSouth,s\n!\n#label n\n@N.\n#label s\n@S.\n",
            "<smoothText>shadow</smoothText>");
  PlayDriver play;
  ASSERT_TRUE(play.start());
  play.press(SDLK_SPACE);
  play.frames(2);
  TextBox* box = play.scenario()->messageBox;
  ASSERT_EQ(box->lineCount, 2);
  int height = box->lines[0]->h;
  const std::string below = pixels(screen(), 0, height, 640, height);
  play.press(SDLK_DOWN);
  play.frames(2);
  ASSERT_EQ(box->highlight, 0);
  int light = 0;
  int dark = 0;
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < box->lines[0]->w; ++x) {
      Rgb p = pixelAt(screen(), x, y);
      int sum = p.r + p.g + p.b;
      light += sum > 500;
      dark += sum < 150;
    }
  }
  EXPECT_GT(light, 10);
  EXPECT_GT(dark, 10);
  EXPECT_EQ(pixels(screen(), 0, height, 640, height), below);
}

// The marker shows for the first half of each period and hides for the second, from the
// moment the message shows whole; the screen is the same at each half period's start.
TEST(ClickMarker, BlinksAtItsPeriodAfterTheMessage) {
  writeGame(kStops, "<clickMarker>600</clickMarker>");
  PlayDriver play;
  ASSERT_TRUE(play.start());
  play.press(SDLK_SPACE);  // "Two" shows whole at once, and its marker with it
  play.frames(2);
  ASSERT_EQ(message(play), "Two");
  std::string on = wholeScreen();
  int textEnd = lastInkColumn(0, 0, 640, 30, kRed);
  play.wait(300);
  std::string off = wholeScreen();
  EXPECT_NE(on, off);
  // Without the marker only the text is left: it ends where the text ends.
  EXPECT_LT(lastInkColumn(0, 0, 640, 30, kRed), textEnd);
  play.wait(300);
  EXPECT_EQ(wholeScreen(), on);
  play.wait(300);
  EXPECT_EQ(wholeScreen(), off);
  // Moving on takes it away until the next message shows.
  play.press(SDLK_SPACE);
  play.frames(1);
  ASSERT_EQ(message(play), "Three");
  EXPECT_EQ(readerComforts(play.scenario())->pace.markerVisible, 1);
}

TEST(ClickMarker, ShowsNeitherWithAChoiceListNorWhileTextAppears) {
  writeGame(
      "#bg red.bmp\n@A message that takes a while.\n!\nOne,one\nTwo,two\n!\n#label one\n"
      "#label two\n@End.\n",
      "<clickMarker>600</clickMarker><textSpeed>20</textSpeed>");
  PlayDriver play;
  ASSERT_TRUE(play.start());
  ReaderComforts* c = readerComforts(play.scenario());
  for (int i = 0; i < 10; ++i) {
    play.wait(100);
    EXPECT_EQ(c->pace.markerVisible, 0) << i;
  }
  play.press(SDLK_SPACE);  // shows the rest, and the marker after it
  EXPECT_EQ(c->pace.markerVisible, 1);
  play.press(SDLK_SPACE);
  ASSERT_EQ(play.scenarioState(), stateChoice);
  play.wait(1000);
  EXPECT_EQ(c->pace.markerVisible, 0);
}

// At 20 characters a second the message grows from the left; a click shows the rest at once,
// the next one moves on. The two speed keys change the rate as it appears.
TEST(TextSpeed, CharactersAppearAtTheRateAndAClickShowsTheRest) {
  writeGame("#bg red.bmp\n@Twenty characters, at last.\n@Next.\n", "<textSpeed>20</textSpeed>");
  PlayDriver play;
  ASSERT_TRUE(play.start());
  ASSERT_EQ(message(play), "Twenty characters, at last");
  std::vector<int> ends;
  for (int i = 0; i < 4; ++i) {
    ends.push_back(lastInkColumn(0, 0, 640, 30, kRed));
    play.wait(250);
  }
  for (size_t i = 1; i < ends.size(); ++i) EXPECT_GT(ends[i], ends[i - 1]) << i;
  play.click(300, 300);
  EXPECT_EQ(message(play), "Twenty characters, at last");
  play.frames(1);
  int whole = lastInkColumn(0, 0, 640, 30, kRed);
  EXPECT_GT(whole, ends.back());
  play.click(300, 300);
  EXPECT_EQ(message(play), "Next");
}

TEST(TextSpeed, TheReaderChangesTheRateWithTwoKeys) {
  // How far a message of 60 characters has come after 400 ms, at the author's rate and after
  // the reader's key.
  auto progress = [](SDLKey key) {
    writeGame("#bg red.bmp\n@" + std::string(50, 'i') + ".\n@" + std::string(50, 'i') + ".\n",
              "<textSpeed>30</textSpeed>");
    PlayDriver play;
    EXPECT_TRUE(play.start());
    if (key != SDLK_UNKNOWN) {
      play.press(key);
      play.press(key);
    }
    play.press(SDLK_SPACE);  // the first message whole
    play.press(SDLK_SPACE);  // the second one appears at the reader's rate
    play.wait(400);
    int end = lastInkColumn(0, 0, 640, 30, kRed);
    play.quit();
    return end;
  };
  int author = progress(SDLK_UNKNOWN);
  EXPECT_GT(progress(SDLK_EQUALS), author);
  EXPECT_GT(progress(SDLK_KP_PLUS), author);
  EXPECT_LT(progress(SDLK_MINUS), author);
}

// The backlog lists the messages and the choice taken in order, over the dimmed picture, and
// closes again on each of its three ways out.
TEST(Backlog, ListsTheMessagesAndTheChoiceTakenOverTheDimmedPicture) {
  writeGame(
      "#bg red.bmp\n@One.\n@Two.\n!\nGo left,left\nGo right,right\n!\n#label left\n"
      "@Three.\n#label right\n",
      "<backlog/>");
  PlayDriver play;
  ASSERT_TRUE(play.start());
  play.press(SDLK_SPACE);
  play.press(SDLK_SPACE);
  play.press(SDLK_DOWN);
  play.press(SDLK_RETURN);
  ASSERT_EQ(message(play), "Three");
  play.frames(2);
  Rgb picture = play.screenPixel(630, 470);
  ReaderComforts* c = readerComforts(play.scenario());

  struct Close {
    const char* name;
    void (*act)(PlayDriver& play);
  };
  const Close closes[] = {
      {"wheel down", [](PlayDriver& p) { p.click(5, 5, SDL_BUTTON_WHEELDOWN); }},
      {"Escape", [](PlayDriver& p) { p.press(SDLK_ESCAPE); }},
      {"right click", [](PlayDriver& p) { p.click(5, 5, SDL_BUTTON_RIGHT); }},
  };
  for (const Close& close : closes) {
    bool wheel = close.name[0] == 'w';
    if (wheel) {
      play.click(5, 5, SDL_BUTTON_WHEELUP);
    } else {
      play.press(SDLK_PAGEUP);
    }
    play.frames(2);
    ASSERT_EQ(play.scenarioState(), stateBacklog) << close.name;
    std::vector<std::string> lines;
    for (int i = 0; i < stringListCount(c->backlog.lines); ++i) {
      lines.push_back(stringListGet(c->backlog.lines, i));
    }
    EXPECT_EQ(lines, (std::vector<std::string>{"One", " ", "Two", " ", "> Go left", " ", "Three"}));
    // Drawn in that order: each line of the box is as wide as its text.
    TextBox* box = c->backlog.box;
    ASSERT_EQ(box->lineCount, 7);
    for (int i = 0; i < box->lineCount; ++i) {
      int width = 0;
      TTF_SizeUTF8(manager()->font, lines[static_cast<size_t>(i)].c_str(), &width, nullptr);
      EXPECT_EQ(box->lines[i]->w, width) << lines[static_cast<size_t>(i)];
    }
    EXPECT_TRUE(play.scenario()->messageBox->hidden);
    Rgb dimmed = play.screenPixel(630, 470);
    EXPECT_LT(dimmed.r, picture.r);
    EXPECT_GT(lastInkColumn(box->x, box->y, 200, 20, dimmed), box->x);
    close.act(play);
    play.frames(2);
    EXPECT_EQ(play.scenarioState(), stateWaitReader) << close.name;
    EXPECT_EQ(play.screenPixel(630, 470), picture) << close.name;
    EXPECT_FALSE(play.scenario()->messageBox->hidden);
    EXPECT_TRUE(box->hidden);
  }
  play.press(SDLK_SPACE);  // the scenario goes on as ever
  EXPECT_EQ(play.scenarioState(), stateWaitReader);
}

TEST(Backlog, KeepsTheLastHundredAndScrollsByLinesAndPages) {
  std::string start = "#bg red.bmp\n";
  for (int i = 0; i < 120; ++i) start += "@Message " + std::to_string(i) + ".\n";
  writeGame(start, "<backlog/>");
  PlayDriver play;
  ASSERT_TRUE(play.start());
  for (int i = 0; i < 119; ++i) play.press(SDLK_SPACE);
  ASSERT_EQ(message(play), "Message 119");
  play.press(SDLK_PAGEUP);
  ReaderComforts* c = readerComforts(play.scenario());
  ASSERT_EQ(stringListCount(c->backlog.lines), 199);
  EXPECT_STREQ(stringListGet(c->backlog.lines, 0), "Message 20");
  TextBox* box = c->backlog.box;
  int page = box->lineCount;
  ASSERT_GT(page, 5);
  auto top = [&] { return c->backlog.top; };
  EXPECT_EQ(top(), 199 - page);  // the newest line at the bottom
  play.press(SDLK_UP);
  EXPECT_EQ(top(), 198 - page);
  play.click(5, 5, SDL_BUTTON_WHEELUP);
  EXPECT_EQ(top(), 195 - page);
  play.press(SDLK_PAGEUP);
  EXPECT_EQ(top(), 195 - 2 * page);
  for (int i = 0; i < 30; ++i) play.press(SDLK_PAGEUP);
  EXPECT_EQ(top(), 0);
  play.press(SDLK_PAGEDOWN);
  EXPECT_EQ(top(), page);
  play.press(SDLK_DOWN);
  EXPECT_EQ(top(), page + 1);
  for (int i = 0; i < 30; ++i) play.press(SDLK_PAGEDOWN);
  EXPECT_EQ(top(), 199 - page);
  EXPECT_EQ(play.scenarioState(), stateBacklog);
  play.click(5, 5, SDL_BUTTON_WHEELDOWN);  // past the end
  EXPECT_EQ(play.scenarioState(), stateWaitReader);
}

const char* kSkipGame =
    "#bg red.bmp\n@One.\n@Two.\n#bg blue.bmp\n#mix\n@Three.\n!\nOn,on\n!\n#label on\n"
    "@Four.\n@Five.\n@Six.\n";

// Plays until the message is the given one or the state is stateChoice, with Ctrl held;
// the fake milliseconds that took.
uint32_t skipUntil(PlayDriver& play, const std::string& text, int most = 400) {
  uint32_t start = engineTicks();
  play.hold(KMOD_LCTRL);
  for (int i = 0; i < most && message(play) != text && play.scenarioState() != stateChoice; ++i) {
    play.frames(1);
  }
  play.hold(KMOD_NONE);
  return engineTicks() - start;
}

// Ctrl skips what an earlier play read, crossfades and all, and stops at the choice and at
// the first message no play has shown.
TEST(Skip, SkipsWhatAnEarlierPlayReadAndStopsAtChoicesAndUnreadText) {
  writeGame(kSkipGame, "<skip/>");
  {
    PlayDriver first;
    ASSERT_TRUE(first.start());
    first.press(SDLK_SPACE);
    first.press(SDLK_SPACE);
    first.wait(1000);
    ASSERT_EQ(message(first), "Three");
    first.press(SDLK_SPACE);
    first.press(SDLK_DOWN);
    first.press(SDLK_RETURN);
    ASSERT_EQ(message(first), "Four");
    // Nothing is skipped in the play that reads it first.
    EXPECT_EQ(skipUntil(first, "Five", 40), 200u);
    EXPECT_EQ(message(first), "Four");
    first.quit();
  }
  ASSERT_TRUE(fileExists(kReadSetPath));
  EXPECT_FALSE(readFile("GlobalSave.xml").find("ReadSet") != std::string::npos);

  PlayDriver second;
  ASSERT_TRUE(second.start());
  EXPECT_LT(skipUntil(second, "Five"), 300u);
  ASSERT_EQ(second.scenarioState(), stateChoice);  // stopped at the choice
  second.press(SDLK_DOWN);
  second.press(SDLK_RETURN);
  EXPECT_LT(skipUntil(second, "Five"), 100u);
  EXPECT_EQ(message(second), "Five");  // the first message no play has shown
  EXPECT_EQ(second.scenarioState(), stateWaitReader);
  second.hold(KMOD_LCTRL);
  second.frames(20);
  EXPECT_EQ(message(second), "Five");
}

// How long the message stays, in fake milliseconds, while frames run.
uint32_t timeShown(PlayDriver& play) {
  std::string text = message(play);
  uint32_t start = engineTicks();
  for (int i = 0; i < 1000 && message(play) == text; ++i) play.frames(1);
  return engineTicks() - start;
}

// Auto mode moves on by itself after the pause and 50 ms a character, counted from when the
// message shows whole; A switches it off again.
TEST(AutoMode, AdvancesAfterAPauseThatGrowsWithTheMessage) {
  writeGame("#bg red.bmp\n@Go.\n@Hi.\n@A longer line.\n@Last.\n", "<auto>500</auto>");
  PlayDriver play;
  ASSERT_TRUE(play.start());
  play.wait(2000);
  EXPECT_EQ(message(play), "Go");  // not before the reader asks for it
  play.press(SDLK_a);
  play.press(SDLK_SPACE);
  ASSERT_EQ(message(play), "Hi");
  EXPECT_NEAR(timeShown(play), 600, 10);  // 500 + 2 * 50 ms
  ASSERT_EQ(message(play), "A longer line");
  EXPECT_NEAR(timeShown(play), 1150, 10);  // 500 + 13 * 50 ms
  ASSERT_EQ(message(play), "Last");
  play.press(SDLK_a);
  play.wait(3000);
  EXPECT_EQ(message(play), "Last");
}

TEST(HideWindow, HAndTheMiddleButtonShowThePictureAndAnyKeyBringsTheWindowBack) {
  writeGame(kStops, "<hideWindow/>");
  PlayDriver play;
  ASSERT_TRUE(play.start());
  play.frames(2);
  const std::string withText = wholeScreen();
  for (bool middle : {false, true}) {
    if (middle) {
      play.click(300, 300, SDL_BUTTON_MIDDLE);
    } else {
      play.press(SDLK_h);
    }
    play.frames(2);
    EXPECT_EQ(play.scenarioState(), stateWindowHidden);
    EXPECT_EQ(lastInkColumn(0, 0, 640, 480, kRed), -1);  // the picture alone
    play.move(10, 10);
    EXPECT_EQ(play.scenarioState(), stateWindowHidden);  // moving the mouse is no key
    play.press(middle ? SDLK_SPACE : SDLK_x);
    play.frames(2);
    EXPECT_EQ(play.scenarioState(), stateWaitReader);
    EXPECT_EQ(wholeScreen(), withText);
    EXPECT_EQ(message(play), "One");  // the key only brought the window back
  }
}

// F5 writes the quick slot and F9 brings its stop back: the same picture, text and variables,
// each confirmed by a line under the message.
TEST(QuickSave, F5SavesAndF9LoadsTheQuickSlotBack) {
  writeGame(
      "#bg red.bmp\n#variable score=3\n@At the red room.\n#bg blue.bmp\n"
      "#variable score=9\n@At the blue room.\n",
      "<quickSave/>");
  PlayDriver play;
  ASSERT_TRUE(play.start());
  play.frames(2);
  TextBox* box = play.scenario()->messageBox;
  int lines = box->lineCount;
  int textHeight = 0;
  for (int i = 0; i < lines; ++i) textHeight += box->lines[i]->h;
  const std::string saved = pixels(screen(), 0, 0, 640, textHeight);
  const std::string belowSaved = pixels(screen(), 0, 100, 640, 380);
  play.press(SDLK_F5);
  play.frames(1);
  ASSERT_TRUE(fileExists(kQuickSavePath));
  EXPECT_NE(readFile(kQuickSavePath).find("At the red room"), std::string::npos);
  EXPECT_EQ(box->lineCount, lines + 1);  // the line that says so
  EXPECT_GT(lastInkColumn(0, textHeight, 640, box->lines[lines]->h, kRed), 20);

  play.press(SDLK_SPACE);
  play.frames(2);
  ASSERT_EQ(message(play), "At the blue room");
  ASSERT_EQ(play.screenPixel(630, 470), kBlue);
  play.press(SDLK_F9);
  play.frames(2);
  EXPECT_EQ(message(play), "At the red room");
  EXPECT_EQ(entryNumber(dictionaryFind(play.scenario()->script->variables, "score", true)), 3);
  EXPECT_EQ(box->lineCount, lines + 1);
  EXPECT_EQ(pixels(screen(), 0, 0, 640, textHeight), saved);
  EXPECT_EQ(pixels(screen(), 0, 100, 640, 380), belowSaved);
  play.press(SDLK_SPACE);
  EXPECT_EQ(message(play), "At the blue room");
}

TEST(QuickSave, F9WithoutAQuickSaveOnlySaysSo) {
  writeGame(kStops, "<quickSave/>");
  PlayDriver play;
  ASSERT_TRUE(play.start());
  int lines = play.scenario()->messageBox->lineCount;
  play.press(SDLK_F9);
  EXPECT_EQ(message(play), "One");
  EXPECT_EQ(play.scenario()->messageBox->lineCount, lines + 1);
  EXPECT_FALSE(fileExists(kQuickSavePath));
}

// The usable area the play sees, in place of the platform's, while it is in scope.
UsableArea fakeArea;
bool findFakeArea(UsableArea* area) {
  *area = fakeArea;
  return true;
}
struct FakeScreen {
  explicit FakeScreen(UsableArea area) {
    fakeArea = area;
    setUsableAreaFunction(findFakeArea);
  }
  ~FakeScreen() { setUsableAreaFunction(nullptr); }
};

// At scale 2 the window is 1280x960 and each picture pixel a 2x2 block; a click lands where the
// picture shows it, so a click on a choice at scale 2 takes that choice. F10 cycles the scale,
// and the choice is kept for the next play. The screen has room for every scale.
TEST(WindowScale, ShowsEachPixelAsABlockAndMapsClicksBack) {
  FakeScreen screen({0, 0, 2048, 1536, 0, 0, 0, 0});
  writeGame(
      "#bg dot.bmp\n@Pick.\n!\nFirst,first\nSecond,second\n!\n#label first\n@One.\n"
      "#label second\n@Two.\n",
      "<windowScale>2</windowScale>");
  writeFile("ga/dot.bmp", boxBmp(640, 480, kRed, 300, 200, 1, 1, kBlue));
  {
    PlayDriver play;
    ASSERT_TRUE(play.start());
    play.frames(2);
    ASSERT_EQ(displaySurface()->w, 1280);
    ASSERT_EQ(displaySurface()->h, 960);
    for (int dy = -1; dy <= 2; ++dy) {
      for (int dx = -1; dx <= 2; ++dx) {
        bool inside = dx >= 0 && dx <= 1 && dy >= 0 && dy <= 1;
        EXPECT_EQ(play.windowPixel(600 + dx, 400 + dy), inside ? kBlue : kRed) << dx << "," << dy;
      }
    }
    play.press(SDLK_SPACE);
    play.frames(2);
    TextBox* box = play.scenario()->messageBox;
    ASSERT_EQ(box->lineCount, 2);
    int second = box->lines[0]->h + box->lines[1]->h / 2;
    play.move(10, 2 * second);
    EXPECT_EQ(play.scenario()->choiceCursor, 1);
    play.click(10, 2 * second);
    EXPECT_EQ(message(play), "Two");
    EXPECT_EQ(pointerY(), second);

    play.press(SDLK_F10);
    play.frames(2);
    EXPECT_EQ(displaySurface()->w, 1920);
    EXPECT_EQ(play.windowPixel(902, 602), kBlue);
    EXPECT_EQ(play.windowPixel(903, 602), kRed);
    play.press(SDLK_F10);
    play.frames(2);
    EXPECT_EQ(displaySurface()->w, 640);
    play.press(SDLK_F10);
    play.frames(2);
    EXPECT_EQ(displaySurface()->w, 1280);
    play.press(SDLK_F10);
    play.quit();
  }
  EXPECT_NE(readFile("WindowScale.xml").find(">3<"), std::string::npos);
  PlayDriver again;
  ASSERT_TRUE(again.start());
  again.frames(2);
  EXPECT_EQ(displaySurface()->w, 1920);
}

// Only the scales whose window, frame included, fits the usable area are offered: F10 cycles
// through those alone, and a scale kept from a larger screen, or the game's own, starts at the
// largest that fits, while the kept choice stays in the file for a screen with room for it.
struct FittingCase {
  const char* what;
  UsableArea area;
  const char* kept;         // WindowScale.xml's scale, or null for none
  int setting;              // the game's windowScale
  std::vector<int> widths;  // at the start, then after each press of F10
};

TEST(WindowScale, OffersOnlyTheScalesThatFitTheScreen) {
  const FittingCase cases[] = {
      {"1280x1024", {0, 0, 1280, 1024, 0, 0, 0, 0}, nullptr, 1, {640, 1280, 640, 1280}},
      {"800x600", {0, 0, 800, 600, 0, 0, 0, 0}, nullptr, 1, {640, 640, 640}},
      {"kept 3 on 1280x1024", {0, 0, 1280, 1024, 0, 0, 0, 0}, "3", 1, {1280, 640, 1280}},
      {"the game's 3 on 1280x1024", {0, 0, 1280, 1024, 0, 0, 0, 0}, nullptr, 3, {1280, 640}},
      {"kept 2 on 800x600", {0, 0, 800, 600, 0, 0, 0, 0}, "2", 1, {640, 640}},
      {"a frame 2 pixels wide", {0, 0, 1280, 1024, 1, 1, 20, 1}, nullptr, 1, {640, 640}},
      {"a panel 60 pixels high", {0, 60, 1920, 1020, 0, 0, 0, 0}, nullptr, 1, {640, 1280, 640}},
  };
  for (const FittingCase& c : cases) {
    std::filesystem::remove("WindowScale.xml");
    if (c.kept) {
      writeFile("WindowScale.xml", std::string("<WindowScale>") + c.kept + "</WindowScale>");
    }
    writeGame("#bg red.bmp\n@One.\n",
              "<windowScale>" + std::to_string(c.setting) + "</windowScale>");
    FakeScreen screen(c.area);
    PlayDriver play;
    ASSERT_TRUE(play.start()) << c.what;
    play.frames(2);
    if (c.kept) {
      EXPECT_NE(readFile("WindowScale.xml").find(std::string(">") + c.kept + "<"),
                std::string::npos)
          << c.what;
    }
    for (size_t i = 0; i < c.widths.size(); ++i) {
      if (i > 0) {
        play.press(SDLK_F10);
        play.frames(2);
      }
      EXPECT_EQ(displaySurface()->w, c.widths[i]) << c.what << ", press " << i;
      EXPECT_EQ(displaySurface()->h, c.widths[i] * 3 / 4) << c.what << ", press " << i;
    }
    play.quit();
  }
}

void noWait(int) {}

// Each allocation and each guarded library call of the comforts failing in turn, once and
// from then on: a comfort whose parts cannot be made is off, a message or a line that cannot
// be kept is not kept, and the play goes on.
TEST(ComfortsShortMemory, AFailureSwitchesAComfortOffOrLosesOneThingAndThePlayGoesOn) {
  writeGame("#bg red.bmp\n#label top\n@One.\n@Two.\n#jamp top\n",
            "<textSpeed>1000</textSpeed><clickMarker/><backlog/><skip/><auto/><quickSave/>");
  PlayDriver play;
  ASSERT_TRUE(play.start());
  setIdleWaitFunction(noWait);
  ScenarioTask* data = play.scenario();
  auto* original = data->extras;
  FaultsOff faultsOff;
  forEachFault([&](FaultSource source, FaultMode mode) {
    SweepResult result = sweepFaults(
        source, mode,
        [&](long) {
          data->extras = createReaderComforts(data, manager());
          if (!data->extras) return;
          play.press(SDLK_SPACE);
          play.press(SDLK_SPACE);
          play.press(SDLK_PAGEUP);
          play.click(5, 5, SDL_BUTTON_WHEELDOWN);
          play.press(SDLK_F5);
          play.press(SDLK_F9);
          play.press(SDLK_SPACE);
        },
        [&](long nth, bool) {
          ASSERT_EQ(play.scenarioState(), stateWaitReader)
              << faultSourceName(source) << " " << nth << " " << faultModeName(mode);
          destroyReaderComforts(readerComforts(data));
          data->extras = original;
        });
    EXPECT_TRUE(result.finished) << faultSourceName(source) << " " << faultModeName(mode);
    EXPECT_GT(result.failedRuns, 10) << faultSourceName(source) << " " << faultModeName(mode);
  });
  setIdleWaitFunction(nullptr);
  play.press(SDLK_SPACE);
  EXPECT_TRUE(play.running());
}

// Ctrl with a click is cancel, also while Ctrl would skip a message read before: the menu
// opens over that message rather than the story moving on.
TEST(Skip, CtrlWithAClickOpensTheMenuOverAReadMessage) {
  writeGame(kSkipGame, "<skip/>");
  {
    PlayDriver first;
    ASSERT_TRUE(first.start());
    first.press(SDLK_SPACE);
    ASSERT_EQ(message(first), "Two");
    first.quit();
  }
  PlayDriver second;
  ASSERT_TRUE(second.start());
  ASSERT_EQ(message(second), "One");
  second.click(100, 100, SDL_BUTTON_LEFT, KMOD_LCTRL);
  second.wait(1000);
  EXPECT_EQ(second.scenarioState(), stateTopMenu);
  EXPECT_EQ(message(second), "One");
}

// The line that confirms a quick save under a choice list is no choice: the pointer neither
// highlights nor takes it, and the choices above it still answer.
TEST(QuickSave, TheNoteUnderAChoiceListCannotBeTaken) {
  writeGame("#bg red.bmp\n@Pick.\n!\nNorth,north\nSouth,south\n!\n#label north\n@North.\n"
            "#label south\n@South.\n",
            "<quickSave/>");
  PlayDriver play;
  ASSERT_TRUE(play.start());
  play.press(SDLK_SPACE);
  ASSERT_EQ(play.scenarioState(), stateChoice);
  play.press(SDLK_F5);
  TextBox* box = play.scenario()->messageBox;
  ASSERT_EQ(box->lineCount, 3);
  int noteY = box->y + box->lines[0]->h + box->lines[1]->h + box->lines[2]->h / 2;
  play.move(20, noteY);
  EXPECT_EQ(box->highlight, -1);
  EXPECT_EQ(play.scenario()->choiceCursor, -1);
  play.click(20, noteY);
  EXPECT_EQ(play.scenarioState(), stateChoice);
  EXPECT_EQ(box->highlight, -1);
  play.press(SDLK_RETURN);
  EXPECT_EQ(play.scenarioState(), stateChoice);
  play.click(20, box->y + box->lines[0]->h + box->lines[1]->h / 2);
  EXPECT_EQ(message(play), "South");
}

// A quick save whose write fails leaves the old quick save byte for byte and says so under
// the message, in the text the game's settings name for a failed save.
TEST(QuickSave, AFailedQuickSaveKeepsTheOldOneAndSaysSo) {
  writeGame(kStops, "<quickSave/>");
  writeFile("ta/Settings.xml",
            "<?xml version=\"1.0\"?>\n<Settings><SaveInfomation><saveFailed>Not saved"
            "</saveFailed></SaveInfomation><Comforts><quickSave/></Comforts></Settings>\n");
  writeFile(kQuickSavePath, "<LocalSave/>\n");
  PlayDriver play;
  ASSERT_TRUE(play.start());
  int lines = play.scenario()->messageBox->lineCount;
  failSaveFileStep(SaveStepWrite);
  play.press(SDLK_F5);
  failSaveFileStep(SaveStepNone);
  EXPECT_EQ(readFile(kQuickSavePath), "<LocalSave/>\n");
  EXPECT_EQ(play.scenario()->messageBox->lineCount, lines + 1);
  EXPECT_STREQ(textBufferData(readerComforts(play.scenario())->quick.note), "Not saved");
}

// The panel lies behind the menu's box and its padding, over the dimmed picture, and goes with
// the menu; without the comfort the same pixels show the dimmed picture alone.
TEST(ComfortsPanel, LiesBehindTheMenuAndItsPaddingAndGoesWithIt) {
  struct Shown {
    Rgb padding, corner, outside, afterClosing;
  };
  auto play = [](const std::string& comforts) {
    writeGame("#bg red.bmp\n@Hello.\n", comforts);
    PlayDriver driver;
    EXPECT_TRUE(driver.start());
    driver.press(SDLK_ESCAPE);
    driver.wait(1000);
    EXPECT_EQ(driver.scenarioState(), stateTopMenu);
    // The menu's box is 450x400 at (10, 10): (3, 3) and (465, 415) lie in the padding only.
    Shown shown = {driver.screenPixel(3, 3), driver.screenPixel(465, 415),
                   driver.screenPixel(600, 450), {}};
    driver.press(SDLK_ESCAPE);
    driver.wait(1000);
    shown.afterClosing = driver.screenPixel(465, 415);
    return shown;
  };
  Shown plain = play("<textSpeed>1000</textSpeed>");
  Shown panel = play("<textSpeed>1000</textSpeed><panel>#0000ff 128</panel>");
  EXPECT_EQ(plain.padding, plain.outside);
  EXPECT_EQ(panel.outside, plain.outside);
  EXPECT_EQ(panel.padding, panel.corner);
  // Half blue over the dimmed red: half its red, half of full blue.
  EXPECT_NEAR(panel.padding.r, plain.outside.r / 2, 2);
  EXPECT_NEAR(panel.padding.b, 128, 2);
  EXPECT_EQ(panel.padding.g, 0);
  EXPECT_EQ(panel.afterClosing, kRed);
  EXPECT_EQ(plain.afterClosing, kRed);
}

}  // namespace
