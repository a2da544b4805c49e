// The checker and a game's own font: the font element of Settings.xml is read, not passed
// over as an unknown element, and a name that the scenario archive lacks is a finding at its
// line, since the engine then keeps the system face without a word.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "check_game.h"
#include "check_report.h"
#include "core/diagnostics.h"
#include "support/files.h"

namespace {

void writeSettings(const std::string& font) {
  writeFile("game/ta/Settings.xml",
            "<?xml version=\"1.0\"?>\n<Settings>\n  <font>" + font + "</font>\n</Settings>\n");
}

TEST(CheckFontSetting, ANamedFaceInTheArchiveIsNoFindingAndAMissingOneIs) {
  std::filesystem::copy(TIRNEL_DEMO_GAME, "game", std::filesystem::copy_options::recursive);
  writeFile("game/ta/face.ttf", "the checker does not open the face");
  writeSettings("face.ttf");
  CheckReport clean;
  EXPECT_EQ(checkGame("game", &clean), 0);
  EXPECT_EQ(reportText(&clean), "");

  writeSettings("lost.ttf");
  CheckReport report;
  checkGame("game", &report);
  ASSERT_EQ(report.findings.size(), 1u) << reportText(&report);
  const Finding& finding = report.findings[0];
  EXPECT_EQ(finding.code, DiagSettingSkipped);
  EXPECT_EQ(finding.file, "ta/Settings.xml");
  EXPECT_EQ(finding.line, 3);
  EXPECT_NE(finding.message.find("\"lost.ttf\""), std::string::npos) << finding.message;
}

}  // namespace
