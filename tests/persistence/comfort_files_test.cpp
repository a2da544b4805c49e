// The files the reader comforts keep beside the saves: the quick slot in the local save
// format under a name of its own, the window scale chosen, the preferences, and the read set, which
// a kill in the middle of its write must never destroy.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <memory>
#include <random>
#include <string>

#include "core/local_time.h"
#include "persistence/local_save.h"
#include "persistence/preferences_file.h"
#include "persistence/read_set.h"
#include "persistence/save_file.h"
#include "persistence/window_choice.h"
#include "script/execution.h"
#include "script/script_fixture.h"
#include "script/text_buffer.h"
#include "support/child_process.h"
#include "support/files.h"

namespace {

LocalTime fixedDate() { return {2026, 3, 7, 9, 5, 1}; }

struct SetDeleter {
  void operator()(ReadSet* set) const { destroyReadSet(set); }
};
using SetPtr = std::unique_ptr<ReadSet, SetDeleter>;

int temporaryCount() {
  int count = 0;
  for (const auto& entry : std::filesystem::directory_iterator(".")) {
    if (entry.path().extension() == ".tmp") ++count;
  }
  return count;
}

// The quick slot is a local save like any other: the same bytes as a numbered slot, read back
// the same way, and its save name read from it.
TEST(QuickSlot, HoldsALocalSaveUnderItsOwnName) {
  setLocalTimeSource(fixedDate);
  ScriptPtr script = makeScript({{"Layers.xml", layersXml({"bg"})},
                                 {"Variables.xml", variablesXml({{"hp", "local"}})},
                                 {"start", "#variable hp=7\n#bg room.png\n@Hello.\n"}});
  ASSERT_TRUE(script);
  ASSERT_EQ(saveLocalSaveAs(script.get(), kQuickSavePath), 0);
  ASSERT_EQ(saveLocalSave(script.get(), 4), 0);
  EXPECT_EQ(readFile(kQuickSavePath), readFile("LocalSave04.xml"));

  setVariable(script.get(), "hp", 1);
  textBufferSet(script->message, "Elsewhere");
  ASSERT_EQ(loadLocalSaveFrom(script.get(), kQuickSavePath), 0);
  EXPECT_EQ(variable(script.get(), "hp"), 7);
  EXPECT_STREQ(messageText(script.get()), "Hello");
  ASSERT_GT(blockCount(script.get()), 0);
  EXPECT_STREQ(blockCommandName(script.get(), blockCount(script.get()) - 1), "*t");

  TextBuffer* name = createTextBuffer();
  readSaveNameFrom(script.get(), name, kQuickSavePath);
  EXPECT_STREQ(textBufferData(name), "2026-03-07 ");
  readSaveNameFrom(script.get(), name, "Missing.xml");
  EXPECT_STREQ(textBufferData(name), "-------");
  destroyTextBuffer(name);
  EXPECT_EQ(loadLocalSaveFrom(script.get(), "Missing.xml"), 1);
  setLocalTimeSource(nullptr);
}

TEST(QuickSlot, AFailedWriteIsToldAndKeepsTheOldFile) {
  ScriptPtr script = makeScript({{"Layers.xml", layersXml({"bg"})}, {"start", "@Hello.\n"}});
  ASSERT_TRUE(script);
  ASSERT_EQ(saveLocalSaveAs(script.get(), kQuickSavePath), 0);
  const std::string before = readFile(kQuickSavePath);
  textBufferSet(script->message, "Changed");
  failSaveFileStep(SaveStepRename);
  EXPECT_EQ(saveLocalSaveAs(script.get(), kQuickSavePath), 1);
  failSaveFileStep(SaveStepNone);
  EXPECT_EQ(readFile(kQuickSavePath), before);
}

TEST(WindowChoice, KeepsTheScaleAndRefusesAnythingElse) {
  EXPECT_EQ(loadWindowScale(kWindowScalePath), 0);  // none chosen yet
  for (int scale : {1, 2, 3}) {
    ASSERT_EQ(saveWindowScale(scale, kWindowScalePath), 0);
    EXPECT_EQ(loadWindowScale(kWindowScalePath), scale);
  }
  EXPECT_EQ(readFile(kWindowScalePath), "<?xml version=\"1.0\"?>\n<WindowScale>3</WindowScale>\n");
  for (int scale : {0, 4, -1}) EXPECT_EQ(saveWindowScale(scale, kWindowScalePath), 1);
  EXPECT_EQ(loadWindowScale(kWindowScalePath), 3);
  for (const char* text : {"<WindowScale>4</WindowScale>", "<WindowScale>2x</WindowScale>",
                           "<WindowScale></WindowScale>", "<Other>2</Other>", "<WindowScale>2"}) {
    writeFile(kWindowScalePath, text);
    EXPECT_EQ(loadWindowScale(kWindowScalePath), 0) << text;
  }
  writeFile(kWindowScalePath, "<WindowScale> 2 </WindowScale>");
  EXPECT_EQ(loadWindowScale(kWindowScalePath), 2);
}

// The bytes of a file of every value, of one of a single value, and each value read back alone
// where the others are missing or out of range.
TEST(PreferencesFile, KeepsTheValuesInRangeAndLeavesOutTheRest) {
  EXPECT_EQ(loadPreferences(kPreferencesPath).textSpeed, -1);  // none kept yet
  ASSERT_EQ(savePreferences({60, 2500, 70, 0, 1, 2}, kPreferencesPath), 0);
  EXPECT_EQ(readFile(kPreferencesPath),
            "<?xml version=\"1.0\"?>\n<Preferences><TextSpeed>60</TextSpeed>"
            "<AutoPause>2500</AutoPause><MusicVolume>70</MusicVolume><SoundVolume>0</SoundVolume>"
            "<FullScreen>1</FullScreen><WindowScale>2</WindowScale></Preferences>\n");
  PreferenceValues back = loadPreferences(kPreferencesPath);
  EXPECT_EQ(back.textSpeed, 60);
  EXPECT_EQ(back.autoPause, 2500);
  EXPECT_EQ(back.musicVolume, 70);
  EXPECT_EQ(back.soundVolume, 0);
  EXPECT_EQ(back.fullScreen, 1);
  EXPECT_EQ(back.scale, 2);
  PreferenceValues one = noPreferences();
  one.scale = 3;
  one.musicVolume = 101;  // out of range: left out
  ASSERT_EQ(savePreferences(one, kPreferencesPath), 0);
  EXPECT_EQ(readFile(kPreferencesPath),
            "<?xml version=\"1.0\"?>\n<Preferences><WindowScale>3</WindowScale></Preferences>\n");
  writeFile(kPreferencesPath,
            "<Preferences><TextSpeed> 1000 </TextSpeed><AutoPause>60001</AutoPause>"
            "<SoundVolume>-0</SoundVolume><FullScreen>yes</FullScreen></Preferences>");
  back = loadPreferences(kPreferencesPath);
  EXPECT_EQ(back.textSpeed, 1000);
  EXPECT_EQ(back.autoPause, -1);
  EXPECT_EQ(back.musicVolume, -1);
  EXPECT_EQ(back.fullScreen, -1);
  EXPECT_EQ(back.scale, -1);
  failSaveFileStep(SaveStepRename);
  EXPECT_EQ(savePreferences({60, 2500, 70, 0, 1, 2}, kPreferencesPath), 1);
  failSaveFileStep(SaveStepNone);
  EXPECT_EQ(loadPreferences(kPreferencesPath).textSpeed, 1000) << "the old file stays";
}

// As for the saves: a process killed at any moment of its writing leaves one whole read set,
// the old or the new, and never more than its own temporary file.
TEST(ReadSetFile, AKillAtAnyMomentLeavesOneWholeSet) {
  SetPtr older(createReadSet());
  SetPtr newer(createReadSet());
  ASSERT_TRUE(older && newer);
  for (int statement = 0; statement < 300; statement += 2) {
    ASSERT_EQ(readSetAdd(older.get(), "ta/start", statement), 0);
  }
  for (int statement = 0; statement < 400; ++statement) {
    ASSERT_EQ(readSetAdd(newer.get(), "ta/chapter2", statement), 0);
  }
  ASSERT_EQ(saveReadSet(older.get(), kReadSetPath), 0);
  std::mt19937 random(20261221);
  std::uniform_int_distribution<int> pause(0, 3000);  // microseconds after the first write
  for (int round = 0; round < 100; ++round) {
    KilledChild child = killDuringWork(
        [&](unsigned save) {
          (void)saveReadSet(save % 2 ? newer.get() : older.get(), kReadSetPath);
        },
        static_cast<useconds_t>(pause(random)));
    ASSERT_TRUE(child.reaped) << round;
    ASSERT_TRUE(child.started) << round;

    SetPtr read(createReadSet());
    ASSERT_EQ(loadReadSet(read.get(), kReadSetPath), 0) << round;
    bool isOlder = readSetSize(read.get()) == 150 && readSetContains(read.get(), "ta/start", 298);
    bool isNewer =
        readSetSize(read.get()) == 400 && readSetContains(read.get(), "ta/chapter2", 399);
    ASSERT_TRUE(isOlder || isNewer) << round << ": " << readFile(kReadSetPath);
    ASSERT_LE(temporaryCount(), 1) << round;
  }
}

}  // namespace
