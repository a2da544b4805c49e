// The confirm comfort, played through the scripted driver: off (no element), where saving over
// a slot, loading, the close button and Alt+F4 act at once as they always have and the top menu
// has its three entries; on, where each of them and the menu's return to the start asks first,
// a no leaves the screen, the state and the files byte for byte as they were and a yes acts, and
// where a slot list takes no key pressed before it was shown.
#include <SDL/SDL_ttf.h>
#include <gtest/gtest.h>

#include <csignal>
#include <filesystem>
#include <map>
#include <string>

#include "core/engine_context.h"
#include "core/loop_sleep.h"
#include "core/program.h"
#include "core/stop_signals.h"
#include "play/pixels.h"
#include "play/play_driver.h"
#include "player/reader_comforts.h"
#include "player/scenario_task.h"
#include "player/system_menu.h"
#include "presentation/layer_manager.h"
#include "presentation/text_box.h"
#include "script/containers.h"
#include "script/execution.h"
#include "script/script_context.h"
#include "support/fault_sweep.h"
#include "support/files.h"
#include "support/images.h"

namespace {

constexpr Rgb kRed{255, 0, 0};
constexpr Rgb kBlue{0, 0, 255};

const char* kLayers = R"(<LayerList>
  <Layer><name>bg</name><priority>0</priority>
    <x>0</x><y>0</y><width>640</width><height>480</height></Layer>
</LayerList>)";

const char* kVariables = R"(<VariableList>
  <variable type="local">score</variable>
  <variable type="global">plays</variable>
</VariableList>)";

// The story leaves its first file after two messages, so that the start is another file.
const char* kStart =
    "#bg red.bmp\n#chapter Prologue\n@One.\n#variable score=5\n#variable plays=7\n"
    "#chapter Later\n@Two.\n#load second\n";
const char* kSecond = "#bg blue.bmp\n#variable score=9\n@Three.\n@Four.\n";

// The game, with the comforts given (none: no Comforts element) and three slots.
void writeGame(const std::string& comforts) {
  writeFile("ta/Layers.xml", kLayers);
  writeFile("ta/Variables.xml", kVariables);
  std::string settings =
      "<Settings><SaveInfomation><seveMax>3</seveMax><seveName>%chapter%</seveName>"
      "</SaveInfomation>";
  if (!comforts.empty()) settings += "<Comforts>" + comforts + "</Comforts>";
  writeFile("ta/Settings.xml", settings + "</Settings>");
  writeFile("ta/start", kStart);
  writeFile("ta/second", kSecond);
  writeFile("ga/red.bmp", solidBmp(640, 480, kRed));
  writeFile("ga/blue.bmp", solidBmp(640, 480, kBlue));
}

SDL_Surface* screen() { return static_cast<SDL_Surface*>(engineGet(EngineSlotScreen)); }

std::string wholeScreen() {
  std::string bytes;
  SDL_Surface* surface = screen();
  for (int y = 0; y < kScreenHeight; ++y) {
    for (int x = 0; x < kScreenWidth; ++x) {
      Uint32 value = rawPixel(surface, x, y);
      bytes.append(reinterpret_cast<const char*>(&value), sizeof value);
    }
  }
  return bytes;
}

int number(const PlayDriver& play, const char* name) {
  return entryNumber(dictionaryFind(play.scenario()->script->variables, name, true));
}

std::string message(const PlayDriver& play) { return messageText(play.scenario()->script); }

// The files beside the game, each with its bytes.
std::map<std::string, std::string> files() {
  std::map<std::string, std::string> found;
  for (const auto& entry : std::filesystem::directory_iterator(".")) {
    if (entry.is_regular_file()) found[entry.path().filename().string()] = readFile(entry.path());
  }
  return found;
}

// Everything an answer could change: the picture, the state and its place in the story, the
// variables, the menu's cursor and the files.
struct Snapshot {
  std::string picture;
  void (*state)(Task*);
  std::string message;
  int position;
  int score;
  int plays;
  int menuCursor;
  std::map<std::string, std::string> files;
  bool operator==(const Snapshot&) const = default;
};

Snapshot snapshot(const PlayDriver& play) {
  return {wholeScreen(),
          play.scenarioState(),
          message(play),
          play.scenario()->script->position,
          number(play, "score"),
          number(play, "plays"),
          play.scenario()->menuCursor,
          files()};
}

TextBox* menu(const PlayDriver& play) { return play.scenario()->menuBox; }

int lineMiddle(const TextBox* box, int i) {
  int top = box->y;
  for (int j = 0; j < i; ++j) top += box->lines[j]->h;
  return top + box->lines[i]->h / 2;
}

// Opens the menu with Escape and lets the fade end.
void openMenu(PlayDriver& play) {
  play.press(SDLK_ESCAPE);
  play.wait(1000);
  ASSERT_EQ(play.scenarioState(), stateTopMenu);
}

// From the top menu into the list of entry 0 (save) or 1 (load), with its first frame passed.
void openSlotList(PlayDriver& play, int entry) {
  play.click(15, lineMiddle(menu(play), entry));
  play.frames(2);
}

// Saves the stop shown into slot 0 through the menu, then closes the menu again.
void saveIntoFirstSlot(PlayDriver& play) {
  openMenu(play);
  openSlotList(play, 0);
  play.press(SDLK_DOWN);
  play.press(SDLK_RETURN);
  play.frames(2);
  ASSERT_TRUE(fileExists("LocalSave00.xml"));
  play.press(SDLK_ESCAPE);
  play.frames(1);
  play.press(SDLK_ESCAPE);
  play.wait(1000);
  ASSERT_EQ(play.scenarioState(), stateWaitReader);
}

ConfirmBox* question(const PlayDriver& play) {
  ReaderComforts* c = readerComforts(play.scenario());
  return c ? &c->confirm : nullptr;
}

// Each act the comfort asks about: how the reader comes to it (up to the moment before the key
// that would act), the key that asks for it, and what a yes must have done.
struct Act {
  const char* name;
  void (*reach)(PlayDriver& play);
  void (*ask)(PlayDriver& play);
  void (*checkYes)(PlayDriver& play);
};

const Act kActs[] = {
    {"overwrite",
     [](PlayDriver& play) {
       saveIntoFirstSlot(play);
       play.press(SDLK_SPACE);  // "Two", chapter Later
       openMenu(play);
       openSlotList(play, 0);
       play.press(SDLK_DOWN);
     },
     [](PlayDriver& play) { play.press(SDLK_RETURN); },
     [](PlayDriver& play) {
       EXPECT_NE(readFile("LocalSave00.xml").find("Later"), std::string::npos);
       play.frames(2);
       EXPECT_EQ(play.scenarioState(), stateSaveList);
       EXPECT_EQ(menu(play)->lineCount, 3);
     }},
    {"load",
     [](PlayDriver& play) {
       saveIntoFirstSlot(play);
       play.press(SDLK_SPACE);
       play.press(SDLK_SPACE);  // "Three", in the second file
       openMenu(play);
       openSlotList(play, 1);
       play.press(SDLK_DOWN);
     },
     [](PlayDriver& play) { play.press(SDLK_RETURN); },
     [](PlayDriver& play) {
       EXPECT_EQ(message(play), "One");
       EXPECT_EQ(number(play, "score"), 0);
       EXPECT_EQ(play.scenarioState(), stateLoadList);  // the menu stays open over it
     }},
    {"quit with the close button", [](PlayDriver&) {}, [](PlayDriver& play) { play.close(); },
     [](PlayDriver& play) {
       EXPECT_FALSE(play.running());
       EXPECT_TRUE(fileExists("GlobalSave.xml"));
     }},
    {"quit with Alt+F4 over the menu", [](PlayDriver& play) { openMenu(play); },
     [](PlayDriver& play) { play.press(SDLK_F4, KMOD_LALT); },
     [](PlayDriver& play) {
       EXPECT_FALSE(play.running());
       EXPECT_TRUE(fileExists("GlobalSave.xml"));
     }},
    {"return to the start",
     [](PlayDriver& play) {
       play.press(SDLK_SPACE);
       play.press(SDLK_SPACE);  // "Three": score 9, plays 7, in the second file
       openMenu(play);
       play.press(SDLK_UP);  // the last entry
     },
     [](PlayDriver& play) { play.press(SDLK_RETURN); },
     [](PlayDriver& play) {
       EXPECT_EQ(play.scenarioState(), stateMenuFadeOut);
       play.wait(1000);
       EXPECT_EQ(play.scenarioState(), stateWaitReader);
       EXPECT_EQ(message(play), "One");
       EXPECT_STREQ(play.scenario()->script->fileName, "start");
       EXPECT_EQ(number(play, "score"), 0);
       EXPECT_EQ(number(play, "plays"), 7);  // the globals are kept
       EXPECT_EQ(menu(play)->hidden, 1);
       EXPECT_EQ(play.scenario()->messageBox->hidden, 0);
       EXPECT_EQ(play.screenPixel(620, 460), kRed);
       play.press(SDLK_SPACE);
       EXPECT_EQ(message(play), "Two");
     }},
};

// The ways of answering, with the answer each gives.
struct Answer {
  const char* name;
  bool yes;
  void (*give)(PlayDriver& play, const TextBox* answers);
};

const Answer kAnswers[] = {
    {"Return on the first highlight", false,
     [](PlayDriver& p, const TextBox*) { p.press(SDLK_RETURN); }},
    {"Escape", false, [](PlayDriver& p, const TextBox*) { p.press(SDLK_ESCAPE); }},
    {"right click", false,
     [](PlayDriver& p, const TextBox*) { p.click(320, 240, SDL_BUTTON_RIGHT); }},
    {"click on No", false,
     [](PlayDriver& p, const TextBox* a) { p.click(a->x + 2, lineMiddle(a, 1)); }},
    {"Up and Down, then Space", false,
     [](PlayDriver& p, const TextBox*) {
       p.press(SDLK_UP);
       p.press(SDLK_DOWN);
       p.press(SDLK_SPACE);
     }},
    {"Left and Return", true,
     [](PlayDriver& p, const TextBox*) {
       p.press(SDLK_LEFT);
       p.press(SDLK_RETURN);
     }},
    {"Right and Space", true,
     [](PlayDriver& p, const TextBox*) {
       p.press(SDLK_RIGHT);
       p.press(SDLK_SPACE);
     }},
    {"click on Yes", true,
     [](PlayDriver& p, const TextBox* a) { p.click(a->x + 2, lineMiddle(a, 0)); }},
};

// Without the element every act happens at once, as it always has; a game with another comfort
// on does the same.
TEST(ConfirmOff, EveryActHappensAtOnceAndTheMenuKeepsItsThreeEntries) {
  for (const char* comforts : {"", "<backlog/>"}) {
    for (const Act& act : kActs) {
      writeGame(comforts);
      std::filesystem::remove("LocalSave00.xml");
      std::filesystem::remove("GlobalSave.xml");
      PlayDriver play;
      ASSERT_TRUE(play.start());
      if (std::string(act.name) == "return to the start") {
        openMenu(play);
        EXPECT_EQ(menu(play)->lineCount, 3) << comforts;
        play.press(SDLK_UP);
        EXPECT_EQ(play.scenario()->menuCursor, 2) << comforts;  // wraps to CREDIT
        continue;
      }
      act.reach(play);
      act.ask(play);
      act.checkYes(play);
      if (play.running()) {
        EXPECT_EQ(question(play) ? question(play)->open : false, false) << act.name;
      }
    }
  }
}

// Reaches the question of the act, answers it and checks what the answer did: a no leaves
// everything as it was before the key that asked, a yes acts. "No" is highlighted when the
// question shows.
void askAndAnswer(const Act& act, const Answer& answer) {
  writeGame("<confirm/>");
  std::filesystem::remove("LocalSave00.xml");
  std::filesystem::remove("GlobalSave.xml");
  PlayDriver play;
  ASSERT_TRUE(play.start());
  act.reach(play);
  play.frames(2);
  Snapshot before = snapshot(play);
  act.ask(play);
  ASSERT_TRUE(play.running()) << act.name;
  ConfirmBox* box = question(play);
  ASSERT_TRUE(box && box->open) << act.name;
  EXPECT_EQ(play.scenarioState(), stateConfirm) << act.name;
  EXPECT_EQ(box->answers->highlight, 1) << act.name;
  EXPECT_EQ(box->answers->hidden, 0) << act.name;
  EXPECT_NE(wholeScreen(), before.picture) << act.name;
  answer.give(play, box->answers);
  if (answer.yes) {
    act.checkYes(play);
    return;
  }
  ASSERT_TRUE(play.running()) << act.name << ", " << answer.name;
  EXPECT_FALSE(box->open) << act.name << ", " << answer.name;
  play.frames(2);
  EXPECT_TRUE(snapshot(play) == before) << act.name << ", " << answer.name;
}

TEST(ConfirmOn, ANoChangesNothingAndAYesActs) {
  for (const Act& act : kActs) {
    for (const Answer& answer : {kAnswers[0], kAnswers[5]}) askAndAnswer(act, answer);
  }
}

// The keys and the mouse answer every question alike; the question to quit hears each way.
TEST(ConfirmOn, EveryWayOfAnsweringIsHeard) {
  for (const Answer& answer : kAnswers) askAndAnswer(kActs[2], answer);
}

// The entry's text and the questions come from the settings; the answers are the menu's yes and
// no texts.
TEST(ConfirmOn, TheTextsComeFromTheSettings) {
  writeGame("<confirm><menuEntry>Start over</menuEntry><quit>Leave now?</quit></confirm>");
  PlayDriver play;
  ASSERT_TRUE(play.start());
  ReaderComforts* c = readerComforts(play.scenario());
  ASSERT_NE(c, nullptr);
  EXPECT_STREQ(c->on.confirmTexts.menuEntry, "Start over");
  EXPECT_STREQ(c->on.confirmTexts.quit, "Leave now?");
  EXPECT_STREQ(c->on.confirmTexts.overwrite, "Overwrite this save?");
  openMenu(play);
  ASSERT_EQ(menu(play)->lineCount, 4);
  int width = 0, height = 0;
  TTF_SizeUTF8(scenarioLayers()->font, "Start over", &width, &height);
  EXPECT_EQ(menu(play)->lines[3]->w, width);
  play.close();
  ASSERT_TRUE(c->confirm.open);
  EXPECT_EQ(c->confirm.answers->lineCount, 2);
  EXPECT_EQ(c->confirm.prompt->lineCount, 1);
  TTF_SizeUTF8(scenarioLayers()->font, "No", &width, &height);
  EXPECT_EQ(c->confirm.answers->lines[1]->w, width);
}

// A request to quit while a crossfade of the story runs waits for its end, then asks; a no goes
// back to the stop the crossfade led to.
TEST(ConfirmOn, AQuitDuringACrossfadeAsksOnceItEnds) {
  writeGame("<confirm/>");
  writeFile("ta/start", "#bg red.bmp\n@One.\n#bg blue.bmp\n#mix\n@Two.\n");
  PlayDriver play;
  ASSERT_TRUE(play.start());
  play.press(SDLK_SPACE);
  ASSERT_EQ(play.scenarioState(), stateFadeThenAdvance);
  play.close();
  EXPECT_EQ(play.scenarioState(), stateQuitAsked);
  play.wait(2000);
  ASSERT_EQ(play.scenarioState(), stateConfirm);
  play.press(SDLK_ESCAPE);
  EXPECT_EQ(play.scenarioState(), stateFadeThenAdvance);
  play.frames(2);
  EXPECT_EQ(message(play), "Two");
  EXPECT_EQ(play.screenPixel(620, 460), kBlue);
}

// Keys the reader typed before a slot list showed never write or load a slot: pressed while the
// menu fades in, or while the save list is being built after SAVE was taken. Without the
// comfort the second way writes slot 0, as it always has.
TEST(ConfirmTypeAhead, KeysPressedBeforeASlotListShowsWriteNoSlot) {
  struct Case {
    const char* comforts;
    bool written;
  };
  for (Case c : {Case{"<confirm/>", false}, Case{"", true}}) {
    writeGame(c.comforts);
    std::filesystem::remove("LocalSave00.xml");
    std::filesystem::remove("LocalSave01.xml");
    PlayDriver play;
    ASSERT_TRUE(play.start());
    play.press(SDLK_ESCAPE);
    ASSERT_EQ(play.scenarioState(), stateOpenMenu);
    for (SDLKey key : {SDLK_DOWN, SDLK_DOWN, SDLK_RETURN}) play.press(key);  // during the fade
    play.wait(1000);
    ASSERT_EQ(play.scenarioState(), stateTopMenu);
    EXPECT_EQ(play.scenario()->menuCursor, -1);
    play.press(SDLK_DOWN);
    play.press(SDLK_RETURN);  // SAVE: the list is built in the next frame
    for (SDLKey key : {SDLK_DOWN, SDLK_DOWN, SDLK_RETURN}) play.press(key);
    play.frames(2);
    EXPECT_EQ(fileExists("LocalSave00.xml"), c.written) << c.comforts;
    EXPECT_FALSE(fileExists("LocalSave01.xml")) << c.comforts;
    // Keys pressed once the list shows act as ever.
    play.press(SDLK_DOWN);
    play.press(SDLK_RETURN);
    play.frames(2);
    EXPECT_TRUE(fileExists("LocalSave00.xml") || fileExists("LocalSave01.xml")) << c.comforts;
  }
}

// A stop signal ends the play without a question, as it always has.
TEST(ConfirmOn, AStopSignalAsksNothing) {
  writeGame("<confirm/>");
  std::filesystem::remove("GlobalSave.xml");
  PlayDriver play;
  ASSERT_TRUE(play.start());
  catchStopSignals();
  ASSERT_EQ(std::raise(SIGTERM), 0);
  play.frames(1);
  EXPECT_FALSE(play.running());
  EXPECT_TRUE(fileExists("GlobalSave.xml"));
  // The flag goes down again for the tests that follow.
  catchStopSignals();
  restoreStopSignals();
}

void noWait(int) {}

// Short memory while the comfort is made or a question is asked switches the comfort off or
// loses a line of the question; the play goes on, and a question asked is answered.
TEST(ConfirmShortMemory, AFailureSwitchesTheComfortOffOrLosesALineAndThePlayGoesOn) {
  writeGame("<confirm/>");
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
          data->extras = createReaderComforts(data, scenarioLayers());
          if (!data->extras || !readerComforts(data)->on.confirm) return;
          play.close();
          play.press(SDLK_ESCAPE);
        },
        [&](long nth, bool) {
          ASSERT_TRUE(play.running()) << faultSourceName(source) << " " << nth;
          ASSERT_EQ(play.scenarioState(), stateWaitReader)
              << faultSourceName(source) << " " << nth << " " << faultModeName(mode);
          destroyReaderComforts(readerComforts(data));
          data->extras = original;
        });
    EXPECT_TRUE(result.finished) << faultSourceName(source) << " " << faultModeName(mode);
    EXPECT_GT(result.failedRuns, 2) << faultSourceName(source) << " " << faultModeName(mode);
  });
  setIdleWaitFunction(nullptr);
  play.press(SDLK_SPACE);
  EXPECT_EQ(message(play), "Two");
}

}  // namespace
