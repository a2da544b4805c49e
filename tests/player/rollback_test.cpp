// Rollback, played through the scripted driver: off (the game does not switch it on), where its
// keys leave the screen, the state and the files as they were; on, where each stop stepped to
// shows exactly the picture, text and variables it showed when the story first reached it, and
// holds exactly what a save taken then would hold.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "core/engine_context.h"
#include "core/input.h"
#include "core/loop_sleep.h"
#include "core/main_loop.h"
#include "persistence/local_save.h"
#include "play/pixels.h"
#include "play/play_driver.h"
#include "player/backlog.h"
#include "player/reader_comforts.h"
#include "player/rollback.h"
#include "player/scenario_task.h"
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

const char* kLayers = R"(<?xml version="1.0"?>
<LayerList>
  <Layer><name>bg</name><priority>0</priority>
    <x>0</x><y>0</y><width>640</width><height>480</height></Layer>
</LayerList>
)";

const char* kVariables = R"(<?xml version="1.0"?>
<VariableList><variable type="local">score</variable><variable type="global">seen</variable>
</VariableList>
)";

// A game of one layer whose Settings.xml switches on the comforts given (none: no Comforts
// element at all).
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

// Stop i (from 1) shows "Stop i." over red or blue, with score i; every stop raises the global.
std::string numberedStops(int count) {
  std::string start;
  for (int i = 1; i <= count; ++i) {
    start += i % 2 ? "#bg red.bmp\n" : "#bg blue.bmp\n";
    start += "#variable score=" + std::to_string(i) + "\n#variable seen=seen+1\n";
    start += "@Stop " + std::to_string(i) + ".\n";
  }
  return start;
}

SDL_Surface* screen() { return static_cast<SDL_Surface*>(engineGet(EngineSlotScreen)); }

// The bytes of a surface, to compare two pictures exactly.
std::string pixels(SDL_Surface* surface) {
  std::string bytes;
  for (int j = 0; j < surface->h; ++j) {
    for (int i = 0; i < surface->w; ++i) {
      Uint32 value = rawPixel(surface, i, j);
      bytes.append(reinterpret_cast<const char*>(&value), sizeof value);
    }
  }
  return bytes;
}

int variable(const PlayDriver& play, const char* name) {
  return entryNumber(dictionaryFind(play.scenario()->script->variables, name, true));
}

// Everything of a stop that rollback must bring back: the picture and the window (as hashes, so
// that a hundred of them stay small), the state, the text, the variables, the files beside the
// game, and the bytes a save of that moment writes.
struct Stop {
  size_t picture;
  size_t window;
  void (*state)(Task*);
  std::string message;
  int position;
  int score;
  int lineCount;
  std::string save;
  std::vector<std::string> files;
  bool operator==(const Stop&) const = default;
};

std::vector<std::string> filesHere() {
  std::vector<std::string> files;
  for (const auto& entry : std::filesystem::directory_iterator(".")) {
    files.push_back(entry.path().filename().string());
  }
  std::sort(files.begin(), files.end());
  return files;
}

// The stop as shown, after two frames have brought the picture up to date. withSave writes a
// real save of it (then removes the file) and keeps its bytes.
Stop stopShown(PlayDriver& play, bool withSave = true) {
  play.frames(2);
  Stop s;
  s.picture = std::hash<std::string>{}(pixels(screen()));
  s.window = std::hash<std::string>{}(pixels(displaySurface()));
  s.state = play.scenarioState();
  // Under a choice list the message buffer holds whatever came last, which is not shown, and
  // which a load leaves as it finds it.
  if (messageShowing(play.scenario())) s.message = messageText(play.scenario()->script);
  s.position = play.scenario()->script->position;
  s.score = variable(play, "score");
  s.lineCount = play.scenario()->messageBox->lineCount;
  s.files = filesHere();
  if (withSave) {
    EXPECT_EQ(saveLocalSave(play.scenario()->script, 9), 0);
    s.save = readFile("LocalSave09.xml");
    std::filesystem::remove("LocalSave09.xml");
  }
  return s;
}

void wheelUp(PlayDriver& p) { p.click(300, 200, SDL_BUTTON_WHEELUP); }
void wheelDown(PlayDriver& p) { p.click(300, 200, SDL_BUTTON_WHEELDOWN); }
void pageUp(PlayDriver& p) { p.press(SDLK_PAGEUP); }
void pageDown(PlayDriver& p) { p.press(SDLK_PAGEDOWN); }
void keyL(PlayDriver& p) { p.press(SDLK_l); }

// Without the element the rollback keys are what they were: nothing, or the backlog's. With it,
// L opens the backlog in place of the wheel and PageUp, and only when the backlog is on.
TEST(Rollback, TheKeysDoWhatTheyDidWithoutItAndLOpensTheBacklogWithIt) {
  struct Case {
    const char* comforts;
    const char* key;
    void (*act)(PlayDriver&);
    bool backlogOpens;  // otherwise everything stays byte for byte as it was
  };
  const Case cases[] = {
      {"", "wheel up", wheelUp, false},
      {"", "PageUp", pageUp, false},
      {"", "wheel down", wheelDown, false},
      {"", "PageDown", pageDown, false},
      {"", "L", keyL, false},
      {"<backlog/>", "L", keyL, false},
      {"<backlog/>", "PageDown", pageDown, false},
      {"<backlog/>", "wheel up", wheelUp, true},
      {"<rollback/>", "L", keyL, false},
      {"<rollback/><backlog/>", "L", keyL, true},
  };
  for (const Case& c : cases) {
    writeGame(numberedStops(3), c.comforts);
    PlayDriver play;
    ASSERT_TRUE(play.start()) << c.comforts;
    play.press(SDLK_SPACE);
    Stop before = stopShown(play, false);
    c.act(play);
    if (c.backlogOpens) {
      EXPECT_EQ(play.scenarioState(), stateBacklog) << c.comforts << " " << c.key;
    } else {
      EXPECT_TRUE(stopShown(play, false) == before) << c.comforts << " " << c.key;
    }
    play.quit();
    std::filesystem::remove_all("ta");
  }
}

// Back 1, 10 and 100 stops (the oldest of those kept) and forward again, by the wheel and
// the paging keys: each stop is exactly as it was first shown and saves exactly as a save taken
// then. The global the stops raise is not stepped back, as a load does not.
TEST(Rollback, StepsBackAndForthThroughTheLastHundredStopsExactlyAsTheyWereShown) {
  constexpr int kStops = 110;
  writeGame(numberedStops(kStops), "<rollback/>");
  PlayDriver play;
  ASSERT_TRUE(play.start());
  std::vector<Stop> shown(kStops + 1);
  for (int i = 1; i <= kStops; ++i) {
    shown[i] = stopShown(play);
    ASSERT_EQ(shown[i].message, "Stop " + std::to_string(i));
    if (i < kStops) play.press(SDLK_SPACE);
  }
  const int seen = variable(play, "seen");
  const int oldest = kStops - kRollbackStops + 1;
  int at = kStops;
  for (int steps : {1, 9, 90}) {
    for (int i = 0; i < steps; ++i) {
      (i % 2 ? pageUp : wheelUp)(play);
      --at;
      ASSERT_TRUE(stopShown(play) == shown[at]) << "back at stop " << at;
    }
    EXPECT_EQ(variable(play, "seen"), seen);
  }
  ASSERT_EQ(at, kStops - 100);
  ASSERT_EQ(at, oldest);
  wheelUp(play);
  EXPECT_TRUE(stopShown(play) == shown[oldest]) << "nothing kept before the oldest";
  while (at < kStops) {
    (at % 2 ? pageDown : wheelDown)(play);
    ++at;
    ASSERT_TRUE(stopShown(play) == shown[at]) << "forward at stop " << at;
  }
  wheelDown(play);
  EXPECT_TRUE(stopShown(play) == shown[kStops]) << "nothing seen after the newest";
  EXPECT_EQ(variable(play, "seen"), seen);
}

// Reading on from an earlier stop forgets the later ones: forward then leads nowhere, back
// still to the stop read on from.
TEST(Rollback, ReadingOnFromAnEarlierStopForgetsTheLaterOnes) {
  writeGame(numberedStops(6), "<rollback/>");
  PlayDriver play;
  ASSERT_TRUE(play.start());
  std::vector<Stop> shown(7);
  for (int i = 1; i <= 6; ++i) {
    shown[i] = stopShown(play);
    if (i < 6) play.press(SDLK_SPACE);
  }
  for (int i = 0; i < 3; ++i) wheelUp(play);
  ASSERT_TRUE(stopShown(play) == shown[3]);
  play.press(SDLK_SPACE);
  ASSERT_TRUE(stopShown(play) == shown[4]);
  wheelDown(play);
  EXPECT_TRUE(stopShown(play) == shown[4]);
  wheelUp(play);
  EXPECT_TRUE(stopShown(play) == shown[3]);
  wheelDown(play);
  EXPECT_TRUE(stopShown(play) == shown[4]);
  wheelDown(play);
  EXPECT_TRUE(stopShown(play) == shown[4]);
}

// A stop stepped back or forward to was read already: the backlog does not list it again.
TEST(Rollback, SteppingAddsNothingToTheBacklog) {
  writeGame(numberedStops(4), "<rollback/><backlog/>");
  PlayDriver play;
  ASSERT_TRUE(play.start());
  for (int i = 1; i < 4; ++i) play.press(SDLK_SPACE);
  const Backlog* backlog = readerComforts(play.scenario())->backlog.backlog;
  ASSERT_EQ(backlogCount(backlog), 4);
  wheelUp(play);
  pageUp(play);
  wheelDown(play);
  EXPECT_STREQ(messageText(play.scenario()->script), "Stop 3");
  EXPECT_EQ(backlogCount(backlog), 4);
  EXPECT_STREQ(backlogEntry(backlog, 3)->text, "Stop 4");
}

// A choice list stepped back to is a list to choose from again, and the new choice leads where
// it leads; the stops after the old choice are forgotten.
TEST(Rollback, AChoiceListSteppedBackToCanBeChosenAnew) {
  writeGame(
      "#bg red.bmp\n@Pick.\n!\nLeft,left\nRight,right\n!\n#label left\n#bg blue.bmp\n"
      "#variable score=1\n@Left.\n@After left.\n#label right\n#variable score=2\n@Right.\n",
      "<rollback/>");
  PlayDriver play;
  ASSERT_TRUE(play.start());
  Stop pick = stopShown(play);
  play.press(SDLK_SPACE);
  Stop list = stopShown(play);
  ASSERT_EQ(list.state, stateChoice);
  play.press(SDLK_DOWN);
  play.press(SDLK_RETURN);
  ASSERT_EQ(stopShown(play).message, "Left");
  play.press(SDLK_SPACE);
  ASSERT_EQ(stopShown(play).message, "After left");
  wheelUp(play);
  ASSERT_EQ(stopShown(play).message, "Left");
  wheelUp(play);
  ASSERT_TRUE(stopShown(play) == list);
  play.press(SDLK_DOWN);
  play.press(SDLK_DOWN);
  play.press(SDLK_RETURN);
  Stop right = stopShown(play);
  EXPECT_EQ(right.message, "Right");
  EXPECT_EQ(right.score, 2);
  EXPECT_EQ(play.screenPixel(630, 470), kRed);
  wheelDown(play);
  EXPECT_TRUE(stopShown(play) == right);
  wheelUp(play);
  EXPECT_TRUE(stopShown(play) == list);
  wheelUp(play);
  EXPECT_TRUE(stopShown(play) == pick);
}

// A load is one more stop read on to: stepping back from the loaded stop shows the stop it was
// loaded over, and forward again the loaded one.
TEST(Rollback, ALoadedStopStepsBackToTheStopItWasLoadedOver) {
  writeGame(numberedStops(4), "<rollback/><quickSave/>");
  PlayDriver play;
  ASSERT_TRUE(play.start());
  play.press(SDLK_F5);
  play.press(SDLK_SPACE);
  play.press(SDLK_SPACE);
  Stop third = stopShown(play);
  ASSERT_EQ(third.message, "Stop 3");
  play.press(SDLK_F9);
  Stop loaded = stopShown(play);
  ASSERT_EQ(loaded.message, "Stop 1");
  wheelUp(play);
  EXPECT_TRUE(stopShown(play) == third);
  wheelDown(play);
  Stop again = stopShown(play);
  EXPECT_EQ(again.message, "Stop 1");
  EXPECT_EQ(again.score, 1);
  EXPECT_EQ(again.save, loaded.save);
}

void noWait(int) {}

// Each allocation and each guarded library call failing in turn, once and from then on, while
// stops are kept and stepped to: a stop that cannot be kept or loaded is not, and the play goes
// on at a reading state.
TEST(Rollback, ShortMemoryKeepsOrLoadsFewerStopsAndThePlayGoesOn) {
  writeGame("#label top\n#bg red.bmp\n@One.\n#bg blue.bmp\n@Two.\n@Three.\n#jamp top\n",
            "<rollback/><backlog/>");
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
          if (!data->extras) return;
          play.press(SDLK_SPACE);
          play.press(SDLK_SPACE);
          wheelUp(play);
          wheelUp(play);
          pageDown(play);
          keyL(play);
          wheelDown(play);  // closes the backlog, or steps forward when it did not open
          play.press(SDLK_SPACE);
        },
        [&](long nth, bool) {
          void (*state)(Task*) = play.scenarioState();
          ASSERT_TRUE(state == stateWaitReader || state == stateBacklog)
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

}  // namespace
