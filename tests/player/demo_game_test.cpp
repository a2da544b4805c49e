// The committed demo game played through the scripted driver, as a reader would: every route
// must reach its end with its pictures and music found, the play counter must survive
// between runs, and the packed form of the game must play the same. A broken label, a missing
// asset or a message cut short by a stray period shows up here.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "core/engine_clock.h"
#include "core/engine_context.h"
#include "play/play_driver.h"
#include "player/reader_comforts.h"
#include "player/scenario_task.h"
#include "player/system_menu.h"
#include "presentation/text_box.h"
#include "script/containers.h"
#include "script/execution.h"
#include "script/script_context.h"
#include "script/text_buffer.h"
#include "support/files.h"
#include "support/images.h"

namespace {

const std::filesystem::path kSourceDir =
    std::filesystem::path(__FILE__).parent_path() / ".." / "..";

constexpr Rgb kKeyColour{255, 0, 255};

class DemoGame : public ::testing::Test {
 protected:
  // Only the four archives: saves that playing the demo by hand may have left beside them
  // belong to that play, not to the test.
  void SetUp() override {
    for (const char* archive : {"ga", "ma", "sa", "ta"}) {
      std::filesystem::copy(kSourceDir / "demo" / "game" / archive, archive,
                            std::filesystem::copy_options::recursive);
    }
  }

  // Starts the game and lets the opening fade end.
  void start() {
    ASSERT_TRUE(play_.start());
    ASSERT_NE(play_.scenario(), nullptr);
    play_.wait(1000);
  }

  // The music now loaded, by the name the scenario gave it; empty for none.
  std::string music() const {
    return engineGet(EngineSlotMusic) ? script()->statusTexts[StatusMusic]->data : "";
  }

  ScriptContext* script() const { return play_.scenario()->script; }
  std::string message() const { return messageText(script()); }

  // The picture the scenario last gave the layer, by the name it gave it; empty for none.
  std::string layerPicture(const char* layer) const {
    DictionaryEntry* entry = dictionaryFind(script()->commands, layer, true);
    if (!entry || !entryPointer(entry)) return "";
    return textBufferData(static_cast<TextBuffer*>(entryPointer(entry)));
  }

  // A message's last sentence ends in a stop of its own. The period that closes a text block
  // is never shown, so a message that ends in a bare word has lost its full stop.
  void expectTheLastSentenceEnds() {
    std::string text = message();
    while (!text.empty() && (text.back() == '\n' || text.back() == ' ')) text.pop_back();
    static const char* const ends[] = {"．", "。", "!", "?", "！", "？", "」", "．)", "。）"};
    for (const char* end : ends) {
      if (text.ends_with(end)) return;
    }
    ADD_FAILURE() << "the message ends without its full stop: " << text;
  }

  // Every line of the message box as a reader of English and Japanese expects it: no closing
  // bracket or Japanese stop at its start, no opening bracket at its end.
  void expectWellBrokenLines() {
    static const char* const notFirst[] = {"。", "、", "」", "』", "）", "！", "？", ")", " "};
    static const char* const notLast[] = {"「", "『", "（", "("};
    for (const std::string& line : play_.messageLines()) {
      for (const char* mark : notFirst) EXPECT_NE(line.rfind(mark, 0), 0u) << line;
      for (const char* mark : notLast) {
        std::string end(mark);
        EXPECT_FALSE(line.size() >= end.size() && line.ends_with(end)) << line;
      }
    }
  }

  // Reads on with Space, letting each crossfade end, until the message holds the text.
  void readUntil(const std::string& text) {
    for (int stop = 0; stop < 40; ++stop) {
      ASSERT_NE(script()->messageKind, MessageSelect)
          << "a choice came before \"" << text << "\"; the message was: " << message();
      expectWellBrokenLines();
      expectTheLastSentenceEnds();
      if (message().find(text) != std::string::npos) return;
      play_.press(SDLK_SPACE);
      play_.wait(1000);
    }
    FAIL() << "never showed \"" << text << "\"; the last message was: " << message();
  }

  // Reads on until a choice list is shown (at once when one is).
  void reachChoices() {
    for (int stop = 0; stop < 40 && script()->messageKind != MessageSelect; ++stop) {
      play_.press(SDLK_SPACE);
      play_.wait(1000);
    }
    ASSERT_EQ(script()->messageKind, MessageSelect) << "no choice list; at: " << message();
  }

  // Reads on to the next choice list and takes the choice whose text holds the given text.
  void choose(const std::string& text) {
    reachChoices();
    for (int i = 0; i < choiceCount(script()); ++i) {
      if (std::string(choiceText(script(), i)).find(text) == std::string::npos) continue;
      for (int down = 0; down <= i; ++down) play_.press(SDLK_DOWN);
      play_.press(SDLK_RETURN);
      play_.wait(1000);
      return;
    }
    FAIL() << "no choice \"" << text << "\" among " << choiceCount(script());
  }

  bool offers(const std::string& text) const {
    for (int i = 0; i < choiceCount(script()); ++i)
      if (std::string(choiceText(script(), i)).find(text) != std::string::npos) return true;
    return false;
  }

  PlayDriver play_;
};

TEST_F(DemoGame, TheEnglishRouteReachesTheEndAndAPlayAgainCountsAndOpensTheEpilogue) {
  start();
  EXPECT_NE(message().find("Play number 1 on this computer"), std::string::npos) << message();
  EXPECT_EQ(play_.caption(), "The Lighthouse at Cape Tirnel - Tirnel");
  EXPECT_EQ(music(), "theme.ogg");
  reachChoices();
  EXPECT_FALSE(offers("Epilogue"));  // not before the end has been reached once
  choose("English");
  EXPECT_EQ(play_.caption(), "Chapter 1: Dawn - Tirnel");
  // The first line of the paragraph takes every word that fits.
  readUntil("The old lighthouse");
  EXPECT_EQ(
      play_.messageLines(),
      (std::vector<std::string>{"Cape Tirnel, just before sunrise．",
                                "The old lighthouse still stands at the edge of the cliff, as",
                                "it has for a hundred years．"}));
  EXPECT_EQ(layerPicture("card"), "card_ch1.png");
  readUntil("Good morning");
  // Mio's sprite is colour-keyed: its key-coloured corner shows the sky behind it.
  EXPECT_NE(play_.screenPixel(41, 121), kKeyColour);
  EXPECT_NE(play_.screenPixel(41, 121), (Rgb{0, 0, 0}));

  choose("Climb up to the lamp room");
  readUntil("the floor is slippery");  // no tea, so no warm words
  readUntil("Hours pass");
  play_.press(SDLK_SPACE);
  play_.wait(1000);
  EXPECT_STREQ(script()->fileName, "chapter2");
  EXPECT_EQ(play_.caption(), "Chapter 2: Night - Tirnel");
  EXPECT_EQ(music(), "night.ogg");
  EXPECT_EQ(layerPicture("card"), "card_ch2.png");
  readUntil("Well, I suppose the lamp needs me again");
  readUntil("This was your first time");

  choose("Play again from the title");
  EXPECT_STREQ(script()->fileName, "start");
  EXPECT_EQ(play_.caption(), "The Lighthouse at Cape Tirnel - Tirnel");
  readUntil("Play number 2 on this computer");
  reachChoices();
  EXPECT_EQ(choiceCount(script()), 4);
  choose("Epilogue (English)");
  EXPECT_EQ(play_.caption(), "Epilogue - Tirnel");
  EXPECT_EQ(music(), "lively.ogg");
  readUntil("100% clean");
  play_.quit();
  const std::string globals = readFile("GlobalSave.xml");
  EXPECT_NE(globals.find("<variable name=\"counter\">2</variable>"), std::string::npos) << globals;
  EXPECT_NE(globals.find("<variable name=\"cleared\">1</variable>"), std::string::npos) << globals;
}

TEST_F(DemoGame, TheJapaneseRouteWithTeaTakesTheWarmLinesAndTheCounterSurvivesARestart) {
  writeFile("GlobalSave.xml",
            "<?xml version=\"1.0\"?>\n<GlobalSave><VariableList><variable name=\"counter\">6"
            "</variable></VariableList></GlobalSave>\n");
  start();
  EXPECT_NE(message().find("このパソコンで 7 回目のプレイ"), std::string::npos) << message();
  choose("日本語");
  EXPECT_EQ(play_.caption(), "第1章　夜明け - Tirnel");
  // The Japanese route shows its own chapter cards.
  EXPECT_EQ(layerPicture("card"), "card_ch1_ja.png");
  choose("お茶をいれる");
  readUntil("まずはお茶");
  // The tea is made: its choice has gone, and drinking it is offered.
  reachChoices();
  EXPECT_FALSE(offers("お茶をいれる"));
  choose("座ってお茶を飲む");
  EXPECT_EQ(music(), "lively.ogg");
  readUntil("さっきはお茶をありがとう");
  readUntil("メッセージウィンドウが画面の上に移動しました");
  EXPECT_EQ(copyTextBoxRect(script()).y, 16);
  readUntil("数時間が過ぎた");
  play_.press(SDLK_SPACE);
  play_.wait(1000);
  EXPECT_EQ(play_.caption(), "第2章　夜 - Tirnel");
  EXPECT_EQ(layerPicture("card"), "card_ch2_ja.png");
  readUntil("もう少しここにいろよ");
  readUntil("これまでに 7 回起動して");
  EXPECT_EQ(layerPicture("card"), "card_end_ja.png");
  choose("もう少しホタルを見る");
  readUntil("ホタルはいつまでも漂っている");
  play_.quit();
  EXPECT_NE(readFile("GlobalSave.xml").find("<variable name=\"counter\">7</variable>"),
            std::string::npos);
}

// The story asks the reader to save before the first choice, play on and load: the load
// comes back to the same words and the same choice, and the other way can be taken.
TEST_F(DemoGame, TheMenuSavesBeforeAChoiceAndLoadsBackToIt) {
  start();
  choose("English");
  readUntil("open the menu");
  play_.press(SDLK_ESCAPE);
  play_.wait(1000);
  ASSERT_EQ(play_.scenarioState(), stateTopMenu);
  TextBox* menu = play_.scenario()->menuBox;
  ASSERT_EQ(menu->lineCount, 3);
  // Credits, then back; Save, slot 2.
  play_.press(SDLK_UP);
  play_.press(SDLK_RETURN);
  EXPECT_EQ(play_.scenarioState(), stateCredit);
  EXPECT_GE(menu->lineCount, 10);  // the credit text, wrapped to the menu box
  play_.press(SDLK_RETURN);
  play_.frames(1);
  play_.press(SDLK_DOWN);
  play_.press(SDLK_RETURN);
  play_.frames(1);
  ASSERT_EQ(play_.scenarioState(), stateSaveList);
  EXPECT_EQ(menu->lineCount, 8);
  for (int i = 0; i < 3; ++i) play_.press(SDLK_DOWN);
  play_.press(SDLK_RETURN);
  play_.frames(1);
  EXPECT_NE(readFile("LocalSave02.xml").find("Chapter 1: Dawn"), std::string::npos);
  play_.press(SDLK_ESCAPE);
  play_.frames(1);
  play_.press(SDLK_ESCAPE);
  play_.wait(1000);
  ASSERT_EQ(play_.scenarioState(), stateWaitReader);

  choose("Climb up to the lamp room");
  readUntil("the floor is slippery");
  play_.press(SDLK_ESCAPE);
  play_.wait(1000);
  play_.press(SDLK_DOWN);
  play_.press(SDLK_DOWN);
  play_.press(SDLK_RETURN);
  play_.frames(1);
  ASSERT_EQ(play_.scenarioState(), stateLoadList);
  for (int i = 0; i < 3; ++i) play_.press(SDLK_DOWN);
  play_.press(SDLK_RETURN);
  play_.frames(2);
  play_.press(SDLK_ESCAPE);
  play_.frames(1);
  play_.press(SDLK_ESCAPE);
  play_.wait(1000);
  ASSERT_EQ(play_.scenarioState(), stateWaitReader);
  EXPECT_NE(message().find("open the menu"), std::string::npos) << message();
  EXPECT_EQ(play_.caption(), "Chapter 1: Dawn - Tirnel");
  choose("Make tea for everyone");
  readUntil("Tea first");
}

TEST_F(DemoGame, ThePackedGamePlaysFromTarArchivesOfCompressedEntries) {
  for (const char* archive : {"ga", "ma", "sa", "ta"}) std::filesystem::remove_all(archive);
  const std::string pack = (kSourceDir / "scripts" / "pack-demo").string() + " " +
                           (kSourceDir / "demo" / "game").string() + " . > /dev/null";
  ASSERT_EQ(std::system(pack.c_str()), 0);
  ASSERT_TRUE(std::filesystem::is_regular_file("ga"));
  start();
  EXPECT_NE(message().find("Play number 1"), std::string::npos) << message();
  EXPECT_EQ(music(), "theme.ogg");  // Ogg Vorbis from a gzip member of a tar file
  choose("English");
  readUntil("Good morning");
  EXPECT_NE(play_.screenPixel(41, 121), kKeyColour);
  EXPECT_NE(play_.screenPixel(41, 121), (Rgb{0, 0, 0}));
  choose("Make tea for everyone");
  readUntil("Tea first");
}

// The demo switches every comfort on. A second play with Ctrl held skips what the first one
// read, crossfades and all, in under a second of game time, waits at the choice however long
// Ctrl stays down, and stops at the first message the first play never showed.
TEST_F(DemoGame, ASecondPlayWithCtrlHeldSkipsToTheFirstUnreadMessageAndStopsAtEveryChoice) {
  start();
  ASSERT_NE(readerComforts(play_.scenario()), nullptr);
  choose("English");
  readUntil("Ren: I heard that");
  play_.quit();
  ASSERT_TRUE(fileExists("ReadSet.xml"));

  ASSERT_TRUE(play_.start());
  play_.hold(KMOD_LCTRL);
  uint32_t skipping = 0;
  int choices = 0;
  for (int frame = 0; frame < 2000; ++frame) {
    if (play_.scenarioState() == stateChoice) {
      ++choices;
      play_.frames(50);
      ASSERT_EQ(play_.scenarioState(), stateChoice);  // Ctrl never takes a choice
      play_.press(SDLK_DOWN, KMOD_LCTRL);
      play_.press(SDLK_RETURN, KMOD_LCTRL);
      continue;
    }
    if (play_.scenarioState() == stateWaitReader &&
        message().find("Press Escape or right-click") != std::string::npos) {
      break;
    }
    uint32_t before = engineTicks();
    play_.frames(1);
    skipping += engineTicks() - before;
  }
  EXPECT_EQ(choices, 1);
  EXPECT_LT(skipping, 1000u);
  RecordProperty("SkippingMilliseconds", static_cast<int>(skipping));
  ASSERT_NE(message().find("Press Escape or right-click"), std::string::npos) << message();
  play_.frames(100);
  EXPECT_NE(message().find("Press Escape or right-click"), std::string::npos) << message();
  play_.hold(KMOD_NONE);
}

}  // namespace
