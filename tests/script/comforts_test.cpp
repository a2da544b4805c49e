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
         c.hideWindow || c.quickSave || c.windowScale || c.confirm;
}

TEST(Comforts, AGameThatAsksForNoneGetsNone) {
  for (const char* document :
       {"<Settings><SaveInfomation><seveMax>3</seveMax></SaveInfomation></Settings>",
        "<Settings><Comforts/></Settings>", "not xml", "<Other><Comforts><skip/></Comforts></Other>"}) {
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
  EXPECT_TRUE(c.smoothText && c.clickMarker && c.textSpeed && c.backlog && c.skip &&
              c.autoMode && c.hideWindow && c.quickSave && c.windowScale);
  EXPECT_EQ(c.smoothEdge, EdgeOutline);
  EXPECT_EQ(c.edgeColour, 0x102030u);
  EXPECT_EQ(c.markerPeriod, 500);
  EXPECT_EQ(c.charactersPerSecond, 25);
  EXPECT_EQ(c.autoPause, 900);
  EXPECT_EQ(c.scale, 2);
  EXPECT_TRUE(heard.empty());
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
    Comforts comforts =
        comfortsOf(std::string("<Settings>\n<Comforts>\n") + c.child + "\n</Comforts></Settings>",
                   &heard);
    EXPECT_EQ(comforts.*c.field, c.kept);
    ASSERT_EQ(heard.size(), 1u);
    EXPECT_EQ(heard[0].code, DiagSettingSkipped);
    EXPECT_EQ(heard[0].line, 3);
  }
  std::vector<HeardFinding> heard;
  EXPECT_FALSE(anyOn(comfortsOf("<Settings><Comforts><backlogg/></Comforts></Settings>", &heard)));
  EXPECT_EQ(heard.size(), 1u);  // a misspelt comfort is told, not guessed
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

}  // namespace
