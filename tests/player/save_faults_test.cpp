// Saving while the disk fails, played through the system menu as a reader saves: each step of
// the writer fails in turn (creating the temporary file, writing it, syncing it, closing it,
// renaming it over the save, syncing the folder), the disk fills up (a file size limit makes
// every write past it fail with EFBIG, as a full disk fails), and the working folder is
// read-only. Each time the previous save stays byte for byte, the game goes on, later saves
// work again, and the program ends with status 0. A save that fails says so on its slot line
// for a moment, whatever made it fail: a full disk, a save the reader made read-only, or a
// slot linked to a pipe.
#include <SDL/SDL_ttf.h>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <csignal>
#include <filesystem>
#include <string>

#include "core/engine_context.h"
#include "persistence/local_save.h"
#include "persistence/save_file.h"
#include "play/play_driver.h"
#include "player/scenario_task.h"
#include "presentation/layer_manager.h"
#include "presentation/text_box.h"
#include "reader_steps.h"
#include "script/execution.h"
#include "script/text_buffer.h"
#include "support/child_process.h"
#include "support/files.h"
#include "support/images.h"

namespace {

const char* const kStory =
    "#bg red.bmp\n@One.\n#variable score=score+1\n@Two.\n#variable score=score+1\n"
    "#bg blue.bmp\n@Three.\n@Four.\n@Five.\n";

void writeGame() {
  writeFile("ta/Layers.xml",
            "<LayerList><Layer><name>bg</name><priority>0</priority><x>0</x><y>0</y>"
            "<width>640</width><height>480</height></Layer></LayerList>");
  writeFile("ta/Variables.xml",
            "<VariableList><variable type='local'>score</variable>"
            "<variable type='global'>plays</variable></VariableList>");
  writeFile("ta/start", kStory);
  writeFile("ga/red.bmp", solidBmp(640, 480, {255, 0, 0}));
  writeFile("ga/blue.bmp", solidBmp(640, 480, {0, 0, 255}));
  writeFile("GlobalSave.xml",
            "<?xml version=\"1.0\"?>\n<GlobalSave><VariableList><variable name=\"plays\">41"
            "</variable></VariableList></GlobalSave>\n");
}

struct StepFailure {
  explicit StepFailure(SaveFileStep step) { failSaveFileStep(step); }
  StepFailure(const StepFailure&) = delete;
  StepFailure& operator=(const StepFailure&) = delete;
  ~StepFailure() { failSaveFileStep(SaveStepNone); }
};

std::string message(const PlayDriver& play) { return messageText(play.scenario()->script); }

struct StepCase {
  SaveFileStep step;
  const char* name;
  bool replaced;  // the new file is already in place when the step fails
};

class FailingStep : public ::testing::TestWithParam<StepCase> {};

TEST_P(FailingStep, KeepsThePreviousSaveAndTheGameGoesOn) {
  const StepCase& c = GetParam();
  {
    SCOPED_TRACE(c.name);
    writeGame();
    const std::string global = readFile("GlobalSave.xml");
    PlayDriver play;
    ASSERT_TRUE(play.start());
    ASSERT_TRUE(useSlot(play, 0, 0));
    const std::string previous = readFile("LocalSave00.xml");
    ASSERT_NE(previous.find("<nowSeekNum>2</nowSeekNum>"), std::string::npos);
    play.press(SDLK_SPACE);
    ASSERT_EQ(message(play), "Two");
    {
      StepFailure failure(c.step);
      ASSERT_TRUE(useSlot(play, 0, 0));
      if (c.replaced) {
        EXPECT_NE(readFile("LocalSave00.xml"), previous);
      } else {
        EXPECT_EQ(readFile("LocalSave00.xml"), previous);
      }
      // The game goes on while the disk fails, and the slot still loads.
      play.press(SDLK_SPACE);
      EXPECT_EQ(message(play), "Three");
      ASSERT_TRUE(openMenu(play));
      ASSERT_TRUE(takeSlot(play, 1, 0));
      ASSERT_TRUE(closeMenu(play));
      EXPECT_EQ(message(play), c.replaced ? "Two" : "One");
      play.quit();
      if (!c.replaced) {
        EXPECT_EQ(readFile("GlobalSave.xml"), global);
      }
    }
    // With the disk back, the next play saves again.
    ASSERT_TRUE(play.start());
    play.press(SDLK_SPACE);
    ASSERT_TRUE(useSlot(play, 0, 0));
    EXPECT_NE(readFile("LocalSave00.xml").find("<nowSeekNum>4</nowSeekNum>"), std::string::npos);
    play.quit();
    EXPECT_FALSE(play.running());
  }
}

INSTANTIATE_TEST_SUITE_P(SaveFaults, FailingStep,
                         ::testing::Values(StepCase{SaveStepCreate, "Create", false},
                                           StepCase{SaveStepWrite, "Write", false},
                                           StepCase{SaveStepSync, "Sync", false},
                                           StepCase{SaveStepClose, "Close", false},
                                           StepCase{SaveStepRename, "Rename", false},
                                           StepCase{SaveStepSyncDirectory, "SyncFolder", true}),
                         [](const ::testing::TestParamInfo<StepCase>& info) {
                           return std::string(info.param.name);
                         });

enum DiskFullFailure {
  kNoStart = 10,
  kNoFirstSave = 11,
  kNoLimit = 12,
  kSaveChanged = 13,
  kGameStopped = 14,
  kLoadFailed = 15,
  kStillRunning = 16,
  kGlobalChanged = 17,
};

// Runs in a child: the first save fits, then the disk is full.
int playUntilTheDiskIsFull() {
  const std::string global = readFile("GlobalSave.xml");
  PlayDriver play;
  if (!play.start()) return kNoStart;
  if (!useSlot(play, 0, 0)) return kNoFirstSave;
  const std::string previous = readFile("LocalSave00.xml");
  // Past 64 bytes every write fails with EFBIG instead of raising SIGXFSZ.
  std::signal(SIGXFSZ, SIG_IGN);
  struct rlimit limit = {64, 64};
  if (setrlimit(RLIMIT_FSIZE, &limit) != 0) return kNoLimit;
  play.press(SDLK_SPACE);
  if (!useSlot(play, 0, 0)) return kGameStopped;
  if (readFile("LocalSave00.xml") != previous) return kSaveChanged;
  play.press(SDLK_SPACE);
  if (message(play) != "Three") return kGameStopped;
  if (!openMenu(play) || !takeSlot(play, 1, 0) || !closeMenu(play)) return kLoadFailed;
  if (message(play) != "One") return kLoadFailed;
  play.quit();
  if (play.running()) return kStillRunning;
  if (readFile("GlobalSave.xml") != global) return kGlobalChanged;
  return 0;
}

TEST(SaveFaults, AFullDiskKeepsThePreviousSaves) {
  writeGame();
  ChildResult result = runInChild(playUntilTheDiskIsFull, 60);
  EXPECT_TRUE(result.exited && result.status == 0) << describe(result, 60);
  // Nothing of the failed saves is left behind.
  EXPECT_EQ(readFile("LocalSave00.xml").find("<nowSeekNum>2</nowSeekNum>") != std::string::npos,
            true);
}

enum ReadOnlyFailure {
  kNobodyRefused = 10,
  kFolderWritable = 11,
  kNoGame = 12,
  kNoMenu = 13,
  kStopped = 14,
};

// Runs in a child that the folder's permissions apply to: as root it first becomes the
// unused "nobody" user, since root writes anywhere.
int playInAReadOnlyFolder() {
  if (geteuid() == 0) {
    if (setgid(65534) != 0 || setuid(65534) != 0) return kNobodyRefused;
  } else if (chmod(".", 0555) != 0) {
    return kFolderWritable;
  }
  if (access(".", W_OK) == 0) return kFolderWritable;
  PlayDriver play;
  if (!play.start() || !play.scenario()) return kNoGame;
  play.press(SDLK_SPACE);
  if (message(play) != "Two") return kNoGame;
  if (!useSlot(play, 0, 0)) return kNoMenu;
  if (!openMenu(play) || !takeSlot(play, 1, 0) || !closeMenu(play)) return kNoMenu;
  play.press(SDLK_SPACE);
  if (message(play) != "Three") return kStopped;
  play.quit();
  return play.running() ? kStopped : 0;
}

TEST(SaveFaults, AReadOnlyWorkingFolderPlaysAndQuitsWithStatusZero) {
  writeGame();
  ASSERT_EQ(chmod(".", 0755), 0);  // the folder of the test is readable by everyone
  ChildResult result = runInChild(playInAReadOnlyFolder, 60);
  chmod(".", 0755);
  if (result.exited && result.status == kNobodyRefused) {
    GTEST_SKIP() << "this process is root but cannot become another user, so no folder is "
                    "read-only to it";
  }
  EXPECT_TRUE(result.exited && result.status == 0) << describe(result, 60);
  EXPECT_FALSE(fileExists("LocalSave00.xml"));
}

// How a save into slot 0 is made to fail, or, for a name the library would rewrite, to
// succeed where the old writer never saved.
enum SlotFault { FaultFullDisk, FaultReadOnly, FaultPipe, FaultPercentName };

struct SlotCase {
  SlotFault fault;
  const char* name;
  const char* failureText;  // the Settings.xml text; null: none, and the English default shows
};

enum SlotFailure {
  kSlotNoStart = 10,
  kSlotNoMenu = 11,
  kSlotChanged = 12,
  kSlotUntold = 13,
  kSlotLeftBehind = 14,
  kSlotNameNotBack = 15,
  kSlotNotSaved = 16,
  kSlotNotNobody = 77,
};

int lineWidth(const char* text) {
  auto* manager = static_cast<LayerManager*>(engineGet(EngineSlotLayerManager));
  int width = 0, height = 0;
  TTF_SizeUTF8(manager->font, text, &width, &height);
  return width;
}

// True when the first slot line shows the text.
bool firstSlotShows(const PlayDriver& play, const char* text) {
  const TextBox* menu = play.scenario()->menuBox;
  return menu->lineCount > 0 && menu->lines[0]->w == lineWidth(text);
}

// The name slot 0 holds now, as the list shows it.
std::string slotName(const PlayDriver& play) {
  TextBuffer* name = createTextBuffer();
  (void)readSaveName(play.scenario()->script, name, 0);
  std::string text = textBufferData(name);
  destroyTextBuffer(name);
  return text;
}

bool anythingLeftBehind() {
  for (const auto& entry : std::filesystem::directory_iterator(".")) {
    std::string name = entry.path().filename().string();
    if (name.ends_with(".tmp") || name.starts_with("slotA")) return true;
  }
  return false;
}

// Runs in a child: a first save into slot 0, then the fault, then a second save, whose slot
// line must tell of the failure for a moment and then show the slot's name again.
int saveIntoAFailingSlot(const SlotCase& c) {
  if (c.fault == FaultReadOnly && geteuid() == 0 && (setgid(65534) != 0 || setuid(65534) != 0)) {
    return kSlotNotNobody;
  }
  PlayDriver play;
  if (!play.start()) return kSlotNoStart;
  if (c.fault != FaultPipe && !useSlot(play, 0, 0)) return kSlotNoMenu;
  // Reading a pipe would wait for a writer.
  const std::string previous = c.fault == FaultPipe ? "" : readFile("LocalSave00.xml");
  if (c.fault == FaultReadOnly) chmod("LocalSave00.xml", 0444);
  if (c.fault == FaultFullDisk) failSaveFileStep(SaveStepWrite);
  play.press(SDLK_SPACE);
  const std::string before = slotName(play);
  if (!openMenu(play) || !takeSlot(play, 0, 0)) return kSlotNoMenu;
  failSaveFileStep(SaveStepNone);
  if (anythingLeftBehind()) return kSlotLeftBehind;
  if (c.fault == FaultPercentName) {
    // Saved, and shown at once by its new name.
    if (readFile("LocalSave00.xml") == previous) return kSlotNotSaved;
    return firstSlotShows(play, slotName(play).c_str()) ? 0 : kSlotNameNotBack;
  }
  if (c.fault == FaultPipe ? !std::filesystem::is_fifo("slot.fifo")
                           : readFile("LocalSave00.xml") != previous) {
    return kSlotChanged;
  }
  const char* failure = c.failureText ? c.failureText : "Save failed";
  if (!firstSlotShows(play, failure)) return kSlotUntold;
  play.wait(1000);
  if (play.scenarioState() != stateSaveList || !firstSlotShows(play, failure)) return kSlotUntold;
  play.wait(1500);
  if (!firstSlotShows(play, before.c_str())) return kSlotNameNotBack;
  if (!closeMenu(play)) return kSlotNoMenu;
  play.quit();
  return 0;
}

class FailingSlot : public ::testing::TestWithParam<SlotCase> {};

TEST_P(FailingSlot, TellsTheReaderOnTheSlotLineAndKeepsTheOldSave) {
  const SlotCase& c = GetParam();
  writeGame();
  // Save names and failure texts of different lengths, so that the widths of their lines tell
  // them apart.
  std::string failure =
      c.failureText ? std::string("<saveFailed>") + c.failureText + "</saveFailed>" : "";
  writeFile("ta/Settings.xml", "<Settings><SaveInfomation><seveName>Saved at the well</seveName>" +
                                   failure + "</SaveInfomation></Settings>");
  if (c.fault == FaultPipe) {
    ASSERT_EQ(mkfifo("slot.fifo", 0644), 0);
    ASSERT_EQ(symlink("slot.fifo", "LocalSave00.xml"), 0);
  }
  if (c.fault == FaultPercentName) {
    ASSERT_EQ(symlink("slot%41.xml", "LocalSave00.xml"), 0);
  }
  // The unprivileged child of the read-only case makes its saves in this folder.
  ASSERT_EQ(chmod(".", 0777), 0);
  ChildResult result = runInChild([&] { return saveIntoAFailingSlot(c); }, 60);
  chmod(".", 0700);
  if (result.exited && result.status == kSlotNotNobody) {
    GTEST_SKIP() << "this process is root but cannot become another user";
  }
  EXPECT_TRUE(result.exited && result.status == 0) << describe(result, 60);
}

INSTANTIATE_TEST_SUITE_P(SaveFaults, FailingSlot,
                         ::testing::Values(SlotCase{FaultFullDisk, "FullDisk", nullptr},
                                           SlotCase{FaultReadOnly, "ReadOnly", "Not kept"},
                                           SlotCase{FaultPipe, "Pipe", "Not kept"},
                                           SlotCase{FaultPercentName, "PercentName", nullptr}),
                         [](const ::testing::TestParamInfo<SlotCase>& info) {
                           return std::string(info.param.name);
                         });

}  // namespace
