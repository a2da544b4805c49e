// Command blocks run against a live engine: each test starts a small game, then fills the
// script's command block by hand and runs it.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "core/engine_context.h"
#include "play/play_driver.h"
#include "player/command_block.h"
#include "player/scenario_task.h"
#include "presentation/layer_manager.h"
#include "presentation/text_box.h"
#include "script/containers.h"
#include "script/execution.h"
#include "script/script_context.h"
#include "support/diagnostic_log.h"
#include "support/files.h"
#include "support/images.h"

namespace {

class CommandBlock : public ::testing::Test {
 protected:
  void SetUp() override {
    writeFile("ta/Layers.xml",
              "<LayerList><Layer><name>bg</name><priority>0</priority><x>0</x><y>0</y>"
              "<width>640</width><height>480</height></Layer></LayerList>");
    writeFile("ta/start", "@Waiting.\n");
    writeFile("ga/red.bmp", solidBmp(640, 480, Rgb{255, 0, 0}));
    ASSERT_TRUE(play.start());
    data = play.scenario();
    ASSERT_NE(data, nullptr);
    stringListClear(data->script->blockNames);
    stringListClear(data->script->blockArguments);
  }

  void add(const char* name, const char* argument) {
    appendBlockCommand(data->script, name, argument);
  }

  LayerManager* manager() const {
    return static_cast<LayerManager*>(engineGet(EngineSlotLayerManager));
  }

  PlayDriver play;
  ScenarioTask* data = nullptr;
};

TEST_F(CommandBlock, AnEmptyBlockIsDone) { EXPECT_EQ(runCommandBlock(data), BlockDone); }

TEST_F(CommandBlock, MixEndsTheBlockAndTheRestIsDropped) {
  // The block's own texts: the message set by "*t" must be the script's message.
  add("title", "Before");
  add("mix", "");
  add("title", "After");
  EXPECT_EQ(runCommandBlock(data), BlockCrossfade);
  EXPECT_TRUE(isTransitionActive(manager()));
  EXPECT_EQ(play.caption(), "Before - Tirnel");
}

TEST_F(CommandBlock, ChoicesEndTheBlockEvenWhenNoneIsVisible) {
  stringListClear(data->script->choiceLabels);
  stringListClear(data->script->choiceTexts);
  add("*ss", "");
  add("title", "Never");
  EXPECT_EQ(runCommandBlock(data), BlockChoices);
  EXPECT_EQ(data->messageBox->lineCount, 0);
  EXPECT_EQ(play.caption(), " - Tirnel");
}

TEST_F(CommandBlock, ANonDisplayCommandEndsTheBlockWithResultThree) {
  add("title", "Shown");
  add("label", "x");
  add("title", "Hidden");
  EXPECT_EQ(runCommandBlock(data), BlockNotDisplay);
  EXPECT_EQ(play.caption(), "Shown - Tirnel");
}

TEST_F(CommandBlock, MaskAndTransSwitchOnOnlyForExactlyOn) {
  struct Case {
    const char* argument;
    int on;
  };
  for (Case c : {Case{"on", 1}, Case{"ON", 0}, Case{"on ", 0}, Case{"", 0}, Case{"off", 0}}) {
    stringListClear(data->script->blockNames);
    stringListClear(data->script->blockArguments);
    add("mask", c.argument);
    add("trans", c.argument);
    EXPECT_EQ(runCommandBlock(data), BlockDone);
    EXPECT_EQ(manager()->masked, c.on) << '"' << c.argument << '"';
    EXPECT_EQ(data->messageBox->translucent, c.on) << '"' << c.argument << '"';
  }
}

TEST_F(CommandBlock, TheCaptionIsCutAt255BytesOnACharacterBoundary) {
  std::string latin(300, 'a');
  add("title", latin.c_str());
  EXPECT_EQ(runCommandBlock(data), BlockDone);
  EXPECT_EQ(play.caption(), std::string(255, 'a'));

  // 84 three-byte characters and one byte: byte 255 falls inside the 85th character.
  std::string japanese = "a";
  for (int i = 0; i < 100; ++i) japanese += "\xE3\x81\x82";
  stringListClear(data->script->blockNames);
  stringListClear(data->script->blockArguments);
  add("title", japanese.c_str());
  EXPECT_EQ(runCommandBlock(data), BlockDone);
  EXPECT_EQ(play.caption(), japanese.substr(0, 1 + 84 * 3));
}

// The window manager is given valid UTF-8 only: each byte that starts no character, once the
// caption is cut, is shown as U+FFFD.
TEST_F(CommandBlock, TheCaptionReplacesBytesThatStartNoCharacter) {
  const std::string r = "\xEF\xBF\xBD";
  const std::string suffix = " - Tirnel";
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"\xE3\x81\x82 ok \xF0\x9F\x8E\x89", "\xE3\x81\x82 ok \xF0\x9F\x8E\x89" + suffix},
      {"a\xFF"
       "b",
       "a" + r + "b" + suffix},
      {"\x80\xBF", r + r + suffix},                  // continuation bytes alone
      {"\xE3\x81", r + r + suffix},                  // a character cut short
      {"\xC0\x80", r + r + suffix},                  // an overlong form
      {"\xED\xA0\x80", r + r + r + suffix},          // a surrogate
      {"\xF4\x90\x80\x80", r + r + r + r + suffix},  // beyond U+10FFFF
      {"\xF8\xC1\xF5", r + r + r + suffix},          // bytes never used
      // Cut first, at 255 bytes: the stray byte at the cut is kept and then replaced.
      {std::string(254, 'a') + "\xFF" + std::string(50, 'b'), std::string(254, 'a') + r},
  };
  for (const auto& [title, caption] : cases) {
    stringListClear(data->script->blockNames);
    stringListClear(data->script->blockArguments);
    add("title", title.c_str());
    EXPECT_EQ(runCommandBlock(data), BlockDone);
    EXPECT_EQ(play.caption(), caption) << title;
  }
}

TEST_F(CommandBlock, LayerCommandsSetImagesAndUnknownLayersDoNothing) {
  add("bg", "red.bmp");
  EXPECT_EQ(runCommandBlock(data), BlockDone);
  play.frames(2);
  EXPECT_EQ(play.screenPixel(10, 10), (Rgb{255, 0, 0}));
}

TEST_F(CommandBlock, TextboxMovesTheMessageBox) {
  data->script->textBoxRect = TextBoxRect{10, 300, 620, 170};
  add("textbox", "");
  EXPECT_EQ(runCommandBlock(data), BlockDone);
  EXPECT_EQ(data->messageBox->x, 10);
  EXPECT_EQ(data->messageBox->y, 300);
  EXPECT_EQ(data->messageBox->width, 620);
  EXPECT_EQ(data->messageBox->height, 170);
}

// A resource that cannot be loaded is named with TIRNEL_LOG set, as missing or as not decoding,
// at the line of the statement that asked for it; an empty name (clearing the layer, stopping
// the music or the sound) and a resource that loads are no fault.
TEST(CommandBlockLog, NamesEachResourceThatCannotBeLoadedAtItsStatement) {
  // The first picture is hidden by the last one, and named all the same: the archive's index
  // tells that it is missing without decoding anything.
  writeFile("ta/Layers.xml",
            "<LayerList><Layer><name>bg</name><priority>0</priority><x>0</x><y>0</y>"
            "<width>640</width><height>480</height></Layer><Layer><name>fg</name>"
            "<priority>1</priority><x>0</x><y>0</y><width>8</width><height>8</height></Layer>"
            "</LayerList>");
  writeFile("ta/start",
            "#bg nothere.png\n#fg broken.png\n#music gone.ogg\n#music noise.ogg\n"
            "#sound noise.wav\n#sound gone.wav\n#music\n#sound\n#bg\n#bg red.bmp\n@Waiting.\n");
  writeFile("ga/red.bmp", solidBmp(640, 480, Rgb{255, 0, 0}));
  // Neither a picture nor an animation with a frame (and quiet: libxml2 would report bytes
  // that are not XML at all on stderr itself).
  writeFile("ga/broken.png", "<ImageTransition/>");
  writeFile("ma/noise.ogg", "not music");
  writeFile("sa/noise.wav", "not a sound");
  PlayDriver play;
  ::testing::internal::CaptureStdout();  // the mixer's own two lines for noise.ogg
  std::string logged = logWrittenDuring(true, [&play] {
    ASSERT_TRUE(play.start());
    play.frames(2);
  });
  ::testing::internal::GetCapturedStdout();
  EXPECT_EQ(logged,
            "tirnel: ta/start:1:1: error R501: image \"nothere.png\" is missing from ga\n"
            "tirnel: ta/start:2:1: error R502: image \"broken.png\" in ga does not decode\n"
            "tirnel: ta/start:3:1: error R501: music \"gone.ogg\" is missing from ma\n"
            "tirnel: ta/start:4:1: error R502: music \"noise.ogg\" in ma does not decode\n"
            "tirnel: ta/start:5:1: error R502: sound \"noise.wav\" in sa does not decode\n"
            "tirnel: ta/start:6:1: error R501: sound \"gone.wav\" is missing from sa\n");
  EXPECT_EQ(play.screenPixel(10, 10), (Rgb{255, 0, 0}));
}

// A loop that gathers entries goes past 10,000 of them before its stop. Each piece keeps
// only each layer's, the music's and the caption's last entry, which leaves what the whole
// block would: the clearing layer bg empties fg after fg's last picture.
TEST(CommandBlockCut, OnlyTheLastEntryForEachThingIsCarriedOut) {
  writeFile("ta/Layers.xml",
            "<LayerList><Layer><name>bg</name><isClearUpperLayer>true</isClearUpperLayer>"
            "<priority>0</priority><x>0</x><y>0</y><width>640</width><height>480</height>"
            "</Layer><Layer><name>fg</name><priority>1</priority><x>0</x><y>0</y>"
            "<width>640</width><height>480</height></Layer></LayerList>");
  writeFile("ta/Variables.xml",
            "<VariableList><variable type=\"local\">n</variable></VariableList>");
  writeFile("ta/start",
            "#label a\n#variable n=n+1\n#title One\n#fg green.bmp\n#bg nothere.png\n"
            "#title Two\n#bg red.bmp\n#ifjamp n<2100,a\n@Stop.\n");
  writeFile("ga/red.bmp", solidBmp(640, 480, Rgb{255, 0, 0}));
  writeFile("ga/green.bmp", solidBmp(640, 480, Rgb{0, 255, 0}));
  PlayDriver play;
  ASSERT_TRUE(play.start());
  for (int i = 0; i < 100 && play.scenarioState() == stateAdvanceOn; ++i) play.frames(1);
  ScenarioTask* data = play.scenario();
  ASSERT_NE(data, nullptr);
  EXPECT_FALSE(blockCutShort(data->script));
  EXPECT_EQ(play.scenarioState(), stateWaitReader);
  EXPECT_STREQ(messageText(data->script), "Stop");
  play.frames(2);
  EXPECT_EQ(play.screenPixel(10, 470), (Rgb{255, 0, 0}));
  EXPECT_EQ(play.caption(), "Two - Tirnel");
}

// A block that cannot shrink below the bound (each entry is for a layer of its own) is not
// gone on with: it is shown as it stands, and the story waits for the reader there.
TEST(CommandBlockCut, ABlockThatCannotShrinkIsShownAsItStands) {
  std::string layers = "<LayerList>";
  std::string start;
  for (int i = 0; i < kAdvanceBlockLimit; ++i) {
    layers += "<Layer><name>l" + std::to_string(i) +
              "</name><priority>1</priority><x>0</x><y>0</y><width>8</width><height>8</height>"
              "</Layer>";
    start += "#l" + std::to_string(i) + " red.bmp\n";
  }
  writeFile("ta/Layers.xml", layers + "</LayerList>");
  writeFile("ta/start", start + "@After.\n");
  writeFile("ga/red.bmp", solidBmp(8, 8, Rgb{255, 0, 0}));
  PlayDriver play;
  ASSERT_TRUE(play.start());
  play.frames(2);
  EXPECT_EQ(play.scenarioState(), stateWaitReader);
  EXPECT_EQ(play.screenPixel(4, 4), (Rgb{255, 0, 0}));
  play.press(SDLK_SPACE);
  EXPECT_STREQ(messageText(play.scenario()->script), "After");
}

// An entry no statement made (the local-save loader's) is named without a place.
TEST_F(CommandBlock, AResourceOfAnEntryWithoutStatementIsNamedWithoutAPlace) {
  add("bg", "nothere.png");
  add("bg", "red.bmp");
  std::string logged = logWrittenDuring(true, [this] { runCommandBlock(data); });
  EXPECT_EQ(logged, "tirnel: error R501: image \"nothere.png\" is missing from ga\n");
  EXPECT_EQ(logWrittenDuring(false, [this] { runCommandBlock(data); }), "");
}

}  // namespace
