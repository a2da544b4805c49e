// The quick menu, played through the scripted driver: off, where a click at the bottom edge
// reads on exactly as a click anywhere does; on, where each word shows with its comfort, does
// what the comfort's key does, is lit while its mode runs, and never lies over the message.
#include <SDL/SDL_ttf.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "core/engine_context.h"
#include "persistence/local_save.h"
#include "persistence/read_set.h"
#include "play/pixels.h"
#include "play/play_driver.h"
#include "player/quick_menu.h"
#include "player/reader_comforts.h"
#include "player/scenario_task.h"
#include "player/system_menu.h"
#include "presentation/layer_manager.h"
#include "presentation/text_box.h"
#include "script/execution.h"
#include "script/script_context.h"
#include "support/files.h"
#include "support/images.h"

namespace {

constexpr Rgb kRed{255, 0, 0};

const char* kLayers = R"(<?xml version="1.0"?>
<LayerList>
  <Layer><name>bg</name><priority>0</priority>
    <x>0</x><y>0</y><width>640</width><height>480</height></Layer>
</LayerList>
)";

// A game of one red layer whose Settings.xml holds the comforts given (none: no Comforts
// element at all).
void writeGame(const std::string& start, const std::string& comforts = "") {
  writeFile("ta/Layers.xml", kLayers);
  writeFile("ta/start", start);
  if (!comforts.empty()) {
    writeFile("ta/Settings.xml", "<?xml version=\"1.0\"?>\n<Settings><Comforts>" + comforts +
                                     "</Comforts></Settings>\n");
  }
  writeFile("ga/red.bmp", solidBmp(640, 480, kRed));
  writeFile("ma/placeholder", "");
  writeFile("sa/placeholder", "");
}

SDL_Surface* screen() { return static_cast<SDL_Surface*>(engineGet(EngineSlotScreen)); }

std::string message(const PlayDriver& play) { return messageText(play.scenario()->script); }

std::string pixels(int x, int y, int width, int height) {
  std::string bytes;
  for (int j = y; j < y + height; ++j) {
    for (int i = x; i < x + width; ++i) {
      Uint32 value = rawPixel(screen(), i, j);
      bytes.append(reinterpret_cast<const char*>(&value), sizeof value);
    }
  }
  return bytes;
}

QuickMenu& row(const PlayDriver& play) { return readerComforts(play.scenario())->row; }

// The index in the row of the word with that English word; -1 when the row does not show it.
int wordIndex(const PlayDriver& play, const char* word) {
  const QuickMenu& menu = row(play);
  for (int i = 0; i < menu.count; ++i) {
    if (std::string(menu.words[i]->word) == word) return i;
  }
  return -1;
}

void clickWord(PlayDriver& play, const char* word) {
  int i = wordIndex(play, word);
  ASSERT_GE(i, 0) << word;
  const TextBox* box = row(play).boxes[i];
  play.click(box->x + box->width / 2, box->y + box->height / 2);
}

std::string wordPixels(const PlayDriver& play, const char* word) {
  const TextBox* box = row(play).boxes[wordIndex(play, word)];
  return pixels(box->x, box->y, box->width, box->height);
}

const char* kAllOn = "<quickMenu/><rollback/><backlog/><skip/><auto/><quickSave/><saveScreen/>";

// Everything a click could change: the picture, the state, the story's place, the files.
struct Snapshot {
  std::string picture;
  void (*state)(Task*);
  std::string message;
  int position;
  std::vector<std::string> files;
  bool operator==(const Snapshot&) const = default;
};

Snapshot snapshot(const PlayDriver& play) {
  Snapshot s{pixels(0, 0, kScreenWidth, kScreenHeight),
             play.scenarioState(),
             message(play),
             play.scenario()->script->position,
             {}};
  for (const auto& entry : std::filesystem::directory_iterator(".")) {
    std::string name = entry.path().filename().string();
    s.files.push_back(name + (entry.is_regular_file() ? ":" + readFile(name) : ""));
  }
  std::sort(s.files.begin(), s.files.end());
  return s;
}

// Without <quickMenu/>, with and without the comforts whose words it would show, a click at
// the bottom edge reads on exactly as a click in the middle of the screen: the same pictures,
// states and files after every click.
TEST(QuickMenuOff, ClicksAtTheBottomEdgeReadOnAsClicksAnywhere) {
  const char* game = "#bg red.bmp\n@One.\n@Two.\n@Three.\n@Four.\n@Five.\n";
  const int bottom[][2] = {{600, 470}, {400, 479}, {5, 460}, {630, 458}};
  for (const char* comforts : {"", "<rollback/><backlog/><skip/><auto/><quickSave/>"}) {
    std::vector<Snapshot> plays[2];
    for (int where = 0; where < 2; ++where) {
      // Each play starts from the game alone, as the first one did.
      for (const auto& entry : std::filesystem::directory_iterator(".")) {
        std::filesystem::remove_all(entry.path());
      }
      writeGame(game, comforts);
      PlayDriver play;
      ASSERT_TRUE(play.start());
      ReaderComforts* c = readerComforts(play.scenario());
      if (c) {
        EXPECT_FALSE(c->on.quickMenu);
      }
      EXPECT_EQ(play.scenario()->messageBox->lineFloor, -1);
      play.frames(2);
      for (const auto& at : bottom) {
        play.click(where == 0 ? at[0] : 300, where == 0 ? at[1] : 200);
        play.frames(2);
        plays[where].push_back(snapshot(play));
      }
      play.quit();
    }
    ASSERT_EQ(plays[0].size(), plays[1].size());
    for (size_t i = 0; i < plays[0].size(); ++i) {
      const Snapshot& a = plays[0][i];
      const Snapshot& b = plays[1][i];
      EXPECT_TRUE(a.picture == b.picture && a.state == b.state && a.message == b.message &&
                  a.position == b.position)
          << comforts << " click " << i;
      EXPECT_EQ(a.files, b.files) << comforts << " click " << i;
    }
    EXPECT_EQ(plays[0].back().message, "Five") << comforts;
  }
}

// Each word shows only with its comfort, in the row's order, and the game may name it.
TEST(QuickMenu, ShowsEachWordOnlyWhenItsComfortIsOn) {
  struct Case {
    const char* comforts;
    std::vector<std::string> words;
  };
  const Case cases[] = {
      {"<quickMenu/>", {"Save", "Load"}},
      {"<quickMenu/><rollback/>", {"Back", "Save", "Load"}},
      {"<quickMenu/><backlog/><auto/>", {"Log", "Auto", "Save", "Load"}},
      {"<quickMenu/><skip/><quickSave/>", {"Skip", "Save", "Load", "Q.Save", "Q.Load"}},
      {kAllOn, {"Back", "Log", "Skip", "Auto", "Save", "Load", "Q.Save", "Q.Load"}},
  };
  for (const Case& c : cases) {
    writeGame("#bg red.bmp\n@One.\n@Two.\n", c.comforts);
    PlayDriver play;
    ASSERT_TRUE(play.start());
    play.frames(2);
    const QuickMenu& menu = row(play);
    std::vector<std::string> words;
    for (int i = 0; i < menu.count; ++i) {
      words.emplace_back(menu.words[i]->word);
      const TextBox* box = menu.boxes[i];
      EXPECT_EQ(box->hidden, 0);
      EXPECT_EQ(box->y + box->height, kScreenHeight);
      // Each word is drawn: white glyphs on the red picture.
      EXPECT_NE(pixels(box->x, box->y, box->width, box->height),
                std::string(pixels(0, 200, box->width, box->height)))
          << c.comforts << " " << words.back();
      if (i > 0) {
        EXPECT_GT(box->x, menu.boxes[i - 1]->x + menu.boxes[i - 1]->width);
      }
    }
    EXPECT_EQ(words, c.words) << c.comforts;
    play.quit();
  }

  // The game's words take the English ones' places.
  writeGame("#bg red.bmp\n@One.\n", "<quickMenu save=\"Sichern\" load=\"Laden\"/>");
  PlayDriver play;
  ASSERT_TRUE(play.start());
  int width = 0, height = 0;
  ASSERT_EQ(TTF_SizeUTF8(static_cast<LayerManager*>(engineGet(EngineSlotLayerManager))->font,
                         "Sichern", &width, &height),
            0);
  EXPECT_EQ(row(play).boxes[wordIndex(play, "Save")]->width, width);
}

// A click on each word does what its comfort's key does; a click beside the words, or
// anywhere else, reads on.
TEST(QuickMenu, EachWordDoesItsActAndAClickElsewhereReadsOn) {
  writeGame("#bg red.bmp\n@One.\n@Two.\n@Three.\n@Four.\n", kAllOn);
  PlayDriver play;
  ASSERT_TRUE(play.start());
  play.frames(2);
  play.click(300, 200);
  play.frames(2);
  ASSERT_EQ(message(play), "Two");
  play.click(2, 470);  // the row, left of every word
  play.frames(2);
  ASSERT_EQ(message(play), "Three");

  clickWord(play, "Back");
  play.frames(2);
  EXPECT_EQ(message(play), "Two");
  EXPECT_EQ(play.scenarioState(), stateWaitReader);

  clickWord(play, "Log");
  play.frames(2);
  EXPECT_EQ(play.scenarioState(), stateBacklog);
  EXPECT_EQ(row(play).shown, false);  // the row goes with the message box
  play.press(SDLK_ESCAPE);
  play.frames(2);
  EXPECT_EQ(play.scenarioState(), stateWaitReader);
  EXPECT_EQ(row(play).shown, true);

  clickWord(play, "Q.Save");
  play.frames(2);
  EXPECT_TRUE(fileExists(kQuickSavePath));
  play.click(300, 200);
  play.frames(2);
  ASSERT_EQ(message(play), "Three");
  clickWord(play, "Q.Load");
  play.frames(2);
  EXPECT_EQ(message(play), "Two");

  clickWord(play, "Auto");
  play.frames(2);
  EXPECT_TRUE(readerComforts(play.scenario())->readOn.autoOn);
  play.wait(3000);
  EXPECT_EQ(message(play), "Three");  // auto mode read on
  clickWord(play, "Auto");
  play.frames(2);
  EXPECT_FALSE(readerComforts(play.scenario())->readOn.autoOn);
  play.wait(5000);
  EXPECT_EQ(message(play), "Three");
}

// Save and Load open the menu straight at the list of slots (the screen of the slots when it
// is on), Prefs at the preferences, and the menu closes back to the stop it was opened from.
TEST(QuickMenu, SaveAndLoadOpenTheSlots) {
  struct Case {
    const char* comforts;
    const char* word;
    void (*list)(Task*);
  };
  const Case cases[] = {
      {"<quickMenu/>", "Save", stateSaveList},
      {"<quickMenu/>", "Load", stateLoadList},
      {"<quickMenu/><saveScreen/>", "Save", stateSlotScreen},
      {"<quickMenu/><saveScreen/>", "Load", stateSlotScreen},
      {"<quickMenu/><preferences/>", "Prefs", statePreferences},
  };
  for (const Case& c : cases) {
    writeGame("#bg red.bmp\n@One.\n@Two.\n", c.comforts);
    PlayDriver play;
    ASSERT_TRUE(play.start());
    play.frames(2);
    clickWord(play, c.word);
    play.wait(1000);
    EXPECT_EQ(play.scenarioState(), c.list) << c.comforts << " " << c.word;
    EXPECT_FALSE(row(play).shown);
    if (c.list == stateSaveList) {
      play.press(SDLK_RETURN);  // nothing highlighted: the first slot is taken by the keys
      play.press(SDLK_DOWN);
      play.press(SDLK_RETURN);
      play.frames(2);
      EXPECT_TRUE(fileExists("LocalSave00.xml"));
    }
    for (int i = 0; i < 3 && play.scenarioState() != stateWaitReader; ++i) {
      play.press(SDLK_ESCAPE);
      play.wait(1000);
    }
    EXPECT_EQ(play.scenarioState(), stateWaitReader) << c.comforts << " " << c.word;
    EXPECT_EQ(message(play), "One");
    EXPECT_TRUE(row(play).shown);
    play.quit();
  }
}

const char* kSkipGame =
    "#bg red.bmp\n@One.\n@Two.\n@Three.\n!\nOn,on\n!\n#label on\n@Four.\n@Five.\n@Six.\n";

// Reads the first play of the skip game as far as Four, so that what comes before is read.
void readUpToFour() {
  PlayDriver first;
  ASSERT_TRUE(first.start());
  for (int i = 0; i < 3; ++i) first.press(SDLK_SPACE);
  first.press(SDLK_DOWN);
  first.press(SDLK_RETURN);
  ASSERT_EQ(message(first), "Four");
  first.quit();
}

// Skip reads on through read messages without Ctrl, lit while it runs, and stops at a choice
// and at the first unread message, unlit again.
TEST(QuickMenu, SkipReadsOnThroughReadMessagesAndStopsWhereCtrlStops) {
  writeGame(kSkipGame, "<quickMenu/><skip/>");
  readUpToFour();
  PlayDriver play;
  ASSERT_TRUE(play.start());
  play.frames(2);
  ASSERT_EQ(message(play), "One");
  const std::string unlit = wordPixels(play, "Skip");
  clickWord(play, "Skip");
  EXPECT_TRUE(readerComforts(play.scenario())->readOn.skipMode);
  play.frames(1);
  EXPECT_NE(wordPixels(play, "Skip"), unlit);  // lit while it runs
  play.frames(20);
  EXPECT_EQ(play.scenarioState(), stateChoice);
  EXPECT_FALSE(readerComforts(play.scenario())->readOn.skipMode);
  play.frames(2);
  EXPECT_EQ(wordPixels(play, "Skip"), unlit);
  play.press(SDLK_DOWN);
  play.press(SDLK_RETURN);
  play.frames(5);
  ASSERT_EQ(message(play), "Four");  // read, but the skip mode stopped at the choice
  clickWord(play, "Skip");
  play.frames(20);
  EXPECT_EQ(message(play), "Five");  // the first unread message
  EXPECT_EQ(play.scenarioState(), stateWaitReader);
  EXPECT_FALSE(readerComforts(play.scenario())->readOn.skipMode);
  EXPECT_EQ(wordPixels(play, "Skip"), unlit);
  // Where Ctrl would not read on, Skip does not start: here, and at a choice.
  clickWord(play, "Skip");
  EXPECT_FALSE(readerComforts(play.scenario())->readOn.skipMode);
  play.frames(5);
  EXPECT_EQ(message(play), "Five");
}

// A second click on Skip stops it where it is.
TEST(QuickMenu, ASecondClickOnSkipStopsIt) {
  std::string game = "#bg red.bmp\n";
  for (int i = 1; i <= 40; ++i) game += "@Line " + std::to_string(i) + ".\n";
  writeGame(game, "<quickMenu/><skip/>");
  {
    PlayDriver first;
    ASSERT_TRUE(first.start());
    for (int i = 1; i < 40; ++i) first.press(SDLK_SPACE);
    ASSERT_EQ(message(first), "Line 40");
    first.quit();
  }
  PlayDriver play;
  ASSERT_TRUE(play.start());
  play.frames(2);
  clickWord(play, "Skip");
  play.frames(3);
  clickWord(play, "Skip");
  EXPECT_FALSE(readerComforts(play.scenario())->readOn.skipMode);
  std::string stopped = message(play);
  EXPECT_NE(stopped, "Line 1");
  play.frames(20);
  EXPECT_EQ(message(play), stopped);
  EXPECT_NE(stopped, "Line 40");
}

// Auto is lit while auto mode runs, whether the word or A started it.
TEST(QuickMenu, AutoIsLitWhileAutoModeRuns) {
  writeGame("#bg red.bmp\n@One.\n@Two.\n", "<quickMenu/><auto>60000</auto>");
  PlayDriver play;
  ASSERT_TRUE(play.start());
  play.frames(2);
  const std::string unlit = wordPixels(play, "Auto");
  clickWord(play, "Auto");
  play.frames(2);
  const std::string lit = wordPixels(play, "Auto");
  EXPECT_NE(lit, unlit);
  play.press(SDLK_a);
  play.frames(2);
  EXPECT_EQ(wordPixels(play, "Auto"), unlit);
  play.press(SDLK_a);
  play.frames(2);
  EXPECT_EQ(wordPixels(play, "Auto"), lit);
  EXPECT_EQ(message(play), "One");
}

// A message longer than the box shows fewer lines with the row on, every one of them above
// the row and drawn exactly as without it; below the row's top only the words are drawn.
TEST(QuickMenu, TheRowNeverCoversALineOfTheMessage) {
  std::string text;
  // Short lines, since a message holds some 500 bytes: more lines than the screen shows.
  for (int i = 0; i < 30; ++i) text += "Line " + std::to_string(i) + " runs on,\n";
  std::string game = "#bg red.bmp\n@" + text + "to the end.\n";
  writeGame(game);
  std::string without;
  {
    PlayDriver play;
    ASSERT_TRUE(play.start());
    play.frames(2);
    without = pixels(0, 0, kScreenWidth, kScreenHeight);
    play.quit();
  }
  writeGame(game, "<quickMenu/>");
  PlayDriver play;
  ASSERT_TRUE(play.start());
  play.frames(2);
  const QuickMenu& menu = row(play);
  const TextBox* box = play.scenario()->messageBox;
  ASSERT_GT(menu.top, 400);
  // The lines the box shows end at or above the row's top.
  int bottom = 0;
  for (int i = 0; i < box->lineCount && bottom + box->lineInfo[i].height <= menu.top; ++i) {
    bottom += box->lineInfo[i].height;
  }
  ASSERT_GT(bottom, menu.top - 2 * box->lineInfo[0].height)
      << box->lineCount << " " << message(play).size() << " " << box->height;
  EXPECT_EQ(pixels(0, 0, kScreenWidth, bottom),
            without.substr(0, static_cast<size_t>(kScreenWidth) * bottom * 4));
  // Between the last line and the row, and in the row beside the words, the picture alone.
  for (int y = bottom; y < kScreenHeight; ++y) {
    for (int x = 0; x < menu.boxes[0]->x; ++x) {
      ASSERT_EQ(pixelAt(screen(), x, y), kRed) << x << "," << y;
    }
  }
  // Without the row a line was drawn there.
  bool inked = false;
  for (int y = bottom; y < kScreenHeight && !inked; ++y) {
    for (int x = 0; x < menu.boxes[0]->x && !inked; ++x) {
      Uint32 value = 0;
      std::memcpy(&value, without.data() + (static_cast<size_t>(y) * kScreenWidth + x) * 4, 4);
      inked = value != rawPixel(screen(), 0, bottom);
    }
  }
  EXPECT_TRUE(inked);
}

}  // namespace
