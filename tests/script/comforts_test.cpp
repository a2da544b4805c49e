#include "script/comforts.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "core/diagnostics.h"
#include "resources/archive.h"
#include "resources/game_archive.h"
#include "support/archive_fixture.h"
#include "support/diagnostic_log.h"
#include "support/files.h"

namespace {

Comforts comfortsOf(const std::string& document, std::vector<HeardFinding>* heard = nullptr) {
  writeFile("ta/Settings.xml", document);
  ArchivePtr archive(openGameArchive("ta"));
  DiagnosticSink sink = findingCollector(heard);
  return loadComforts(archive.get(), heard ? &sink : nullptr);
}

bool anyOn(const Comforts& c) {
  return c.smoothText || c.clickMarker || c.textSpeed || c.backlog || c.skip || c.autoMode ||
         c.hideWindow || c.quickSave || c.windowScale || c.panel ||
         c.confirm;
}

TEST(Comforts, AGameThatAsksForNoneGetsNone) {
  for (const char* document :
       {"<Settings><SaveInfomation><seveMax>3</seveMax></SaveInfomation></Settings>",
        "<Settings><Comforts/></Settings>", "not xml",
        "<Other><Comforts><skip/></Comforts></Other>"}) {
    SCOPED_TRACE(document);
    EXPECT_FALSE(anyOn(comfortsOf(document)));
  }
  writeFile("ta/Other.xml", "<a/>");
  ArchivePtr archive(openGameArchive("ta"));
  EXPECT_FALSE(anyOn(loadComforts(archive.get(), nullptr)));  // no Settings.xml at all
}

TEST(Comforts, EachChildSwitchesItsComfortOnWithItsSetting) {
  std::vector<HeardFinding> heard;
  Comforts c = comfortsOf(
      "<Settings><Comforts>\n"
      "<smoothText>outline #102030</smoothText><clickMarker>500</clickMarker>\n"
      "<textSpeed>25</textSpeed><backlog/><skip/><auto>900</auto>\n"
      "<hideWindow/><quickSave/><windowScale>2</windowScale>\n"
      "</Comforts></Settings>",
      &heard);
  EXPECT_TRUE(c.smoothText && c.clickMarker && c.textSpeed && c.backlog && c.skip && c.autoMode &&
              c.hideWindow && c.quickSave && c.windowScale);
  EXPECT_EQ(c.smoothEdge, EdgeOutline);
  EXPECT_EQ(c.edgeColour, 0x102030u);
  EXPECT_EQ(c.markerPeriod, 500);
  EXPECT_EQ(c.charactersPerSecond, 25);
  EXPECT_EQ(c.autoPause, 900);
  EXPECT_EQ(c.scale, 2);
  EXPECT_TRUE(heard.empty());
}

// Rollback is a comfort of its own: on alone, it switches on no other, and the checker knows it.
TEST(Comforts, RollbackIsSwitchedOnByItsOwnElement) {
  std::vector<HeardFinding> heard;
  Comforts c = comfortsOf("<Settings><Comforts><rollback/></Comforts></Settings>", &heard);
  EXPECT_TRUE(c.rollback);
  EXPECT_FALSE(anyOn(c));
  EXPECT_TRUE(heard.empty());
  EXPECT_FALSE(comfortsOf("<Settings><Comforts><backlog/></Comforts></Settings>").rollback);
}

TEST(Comforts, ASettingThatCannotBeReadKeepsItsDefaultAndIsTold) {
  struct Case {
    const char* child;
    int Comforts::*field;
    int kept;
  };
  const Case cases[] = {
      {"<textSpeed>fast</textSpeed>", &Comforts::charactersPerSecond, 40},
      {"<textSpeed>0</textSpeed>", &Comforts::charactersPerSecond, 40},
      {"<windowScale>4</windowScale>", &Comforts::scale, 1},
      {"<clickMarker>5</clickMarker>", &Comforts::markerPeriod, 800},
      {"<auto>-1</auto>", &Comforts::autoPause, 1500},
      {"<smoothText>glow</smoothText>", &Comforts::smoothEdge, EdgeNone},
      {"<smoothText>shadow red</smoothText>", &Comforts::smoothEdge, EdgeNone},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.child);
    std::vector<HeardFinding> heard;
    Comforts comforts = comfortsOf(
        std::string("<Settings>\n<Comforts>\n") + c.child + "\n</Comforts></Settings>", &heard);
    EXPECT_EQ(comforts.*c.field, c.kept);
    ASSERT_EQ(heard.size(), 1u);
    EXPECT_EQ(heard[0].code, DiagSettingSkipped);
    EXPECT_EQ(heard[0].line, 3);
  }
  std::vector<HeardFinding> heard;
  EXPECT_FALSE(anyOn(comfortsOf("<Settings><Comforts><backlogg/></Comforts></Settings>", &heard)));
  EXPECT_EQ(heard.size(), 1u);  // a misspelt comfort is told, not guessed
}

// The panel's text: a colour, an opacity, both in either order, or nothing; anything else keeps
// both defaults (black, 176) and is told.
TEST(Comforts, ThePanelTakesAColourAndAnOpacity) {
  struct Case {
    const char* text;
    uint32_t colour;
    int opacity;
    size_t told;
  };
  const Case cases[] = {
      {"", 0x000000, 176, 0},        {"#102030", 0x102030, 176, 0},
      {"200", 0x000000, 200, 0},     {" #102030  255 ", 0x102030, 255, 0},
      {"0 #ffFFff", 0xffffff, 0, 0}, {"256", 0x000000, 176, 1},
      {"#10203", 0x000000, 176, 1},  {"#102030 #203040", 0x000000, 176, 1},
      {"10 20", 0x000000, 176, 1},   {"#102030 20 extra", 0x000000, 176, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    std::vector<HeardFinding> heard;
    Comforts comforts = comfortsOf(
        std::string("<Settings><Comforts><panel>") + c.text + "</panel></Comforts></Settings>",
        &heard);
    EXPECT_TRUE(comforts.panel);
    EXPECT_EQ(comforts.panelColour, c.colour);
    EXPECT_EQ(comforts.panelOpacity, c.opacity);
    EXPECT_EQ(heard.size(), c.told);
  }
}

// The screen of the slots takes its two headings from attributes, in English when absent; a
// heading too long for its field is cut at a character's start.
TEST(Comforts, TheSaveScreenTakesItsHeadingsFromItsAttributes) {
  struct Case {
    const char* element;
    const char* save;
    const char* load;
  };
  // 63 bytes fit: the first é would be cut in half there, and goes whole.
  const std::string longHeading = std::string(62, 'x') + "\xc3\xa9\xc3\xa9";
  const std::string element = "<saveScreen load=\"" + longHeading + "\"/>";
  const std::string cut(62, 'x');
  const Case cases[] = {
      {"<saveScreen/>", "Save", "Load"},
      {"<saveScreen save=\"Keep\" load=\"Return to\"/>", "Keep", "Return to"},
      {"<saveScreen save=\"\xe4\xbf\x9d\xe5\xad\x98\"/>", "\xe4\xbf\x9d\xe5\xad\x98", "Load"},
      {element.c_str(), "Save", cut.c_str()},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.element);
    std::vector<HeardFinding> heard;
    Comforts comforts = comfortsOf(
        std::string("<Settings><Comforts>") + c.element + "</Comforts></Settings>", &heard);
    EXPECT_TRUE(comforts.saveScreen);
    EXPECT_STREQ(comforts.saveHeading, c.save);
    EXPECT_STREQ(comforts.loadHeading, c.load);
    EXPECT_TRUE(heard.empty());
  }
  EXPECT_FALSE(comfortsOf("<Settings><Comforts><backlog/></Comforts></Settings>").saveScreen);
}

// The confirm comfort's texts are its children; each one missing keeps its English default, and
// a text too long for the record is cut back to a whole character.
TEST(Comforts, TheConfirmTextsComeFromItsChildrenWithEnglishDefaults) {
  Comforts plain = comfortsOf("<Settings><Comforts><confirm/></Comforts></Settings>");
  EXPECT_TRUE(plain.confirm);
  EXPECT_STREQ(plain.confirmTexts.overwrite, "Overwrite this save?");
  EXPECT_STREQ(plain.confirmTexts.load, "Load this save? What has not been saved is lost.");
  EXPECT_STREQ(plain.confirmTexts.quit, "Quit the game?");
  EXPECT_STREQ(plain.confirmTexts.returnToStart,
               "Return to the start? What has not been saved is lost.");
  EXPECT_STREQ(plain.confirmTexts.menuEntry, "Return to start");
  EXPECT_FALSE(comfortsOf("<Settings><Comforts><backlog/></Comforts></Settings>").confirm);

  std::vector<HeardFinding> heard;
  std::string longText(kComfortTextBytes - 2, 'a');
  longText += "\xC3\xA9";  // an accented letter across the last byte the record keeps
  Comforts c = comfortsOf(
      "<Settings><Comforts>\n<confirm>\n<overwrite>Replace it?</overwrite>\n"
      "<load>Go back?</load><quit>Leave?</quit><returnToStart>Again?</returnToStart>\n"
      "<menuEntry>" +
          longText +
          "</menuEntry>\n<quit/>\n<yes>Sure</yes>\n"
          "</confirm></Comforts></Settings>",
      &heard);
  EXPECT_STREQ(c.confirmTexts.overwrite, "Replace it?");
  EXPECT_STREQ(c.confirmTexts.load, "Go back?");
  EXPECT_STREQ(c.confirmTexts.quit, "Leave?");  // the empty one after it keeps the text
  EXPECT_STREQ(c.confirmTexts.returnToStart, "Again?");
  EXPECT_EQ(std::string(c.confirmTexts.menuEntry), std::string(kComfortTextBytes - 2, 'a'));
  ASSERT_EQ(heard.size(), 3u);  // the cut text, the empty quit and the unknown yes
  EXPECT_EQ(heard[0].line, 5);
  EXPECT_EQ(heard[1].line, 6);
  EXPECT_EQ(heard[2].line, 7);
  for (const HeardFinding& finding : heard) EXPECT_EQ(finding.code, DiagSettingSkipped);
}

// Every attribute of the quick menu is kept by its name with its word, in order, a word too
// long for its field cut at a character's start; which names are words is the player's to say.
TEST(Comforts, TheQuickMenuKeepsTheWordsOfItsAttributes) {
  const std::string longWord = std::string(30, 'x') + "\xc3\xa9";  // 31 bytes fit
  Comforts comforts = comfortsOf("<Settings><Comforts><quickMenu save=\"Sichern\" load=\"" +
                                 longWord + "\" other=\"\"/></Comforts></Settings>");
  EXPECT_TRUE(comforts.quickMenu);
  ASSERT_EQ(comforts.quickMenuTextCount, 3);
  EXPECT_STREQ(comforts.quickMenuTexts[0].name, "save");
  EXPECT_STREQ(comforts.quickMenuTexts[0].text, "Sichern");
  EXPECT_STREQ(comforts.quickMenuTexts[1].name, "load");
  EXPECT_EQ(std::string(comforts.quickMenuTexts[1].text), std::string(30, 'x'));
  EXPECT_STREQ(comforts.quickMenuTexts[2].text, "");

  std::string many = "<Settings><Comforts><quickMenu";
  for (int i = 0; i < kQuickMenuTexts + 3; ++i) many += " w" + std::to_string(i) + "=\"w\"";
  EXPECT_EQ(comfortsOf(many + "/></Comforts></Settings>").quickMenuTextCount, kQuickMenuTexts);
  Comforts off = comfortsOf("<Settings><Comforts><skip/></Comforts></Settings>");
  EXPECT_FALSE(off.quickMenu);
  EXPECT_EQ(off.quickMenuTextCount, 0);
}

}  // namespace
