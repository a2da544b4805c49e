/*
 * Checks how the settings reader turns a Settings.xml inside an archive into menu texts, a slot
 * count, save-name texts and a credit text, and what it falls back to when the document gives
 * nothing usable. Most tests pass a document string to a helper that writes it into the directory
 * "ta", opens that directory as an archive, loads the settings and hands back an owning pointer.
 * The getters are then compared with the built-in values or with those in the document. The last
 * tests make allocations fail in turn, and load the same archive with and without a diagnostic
 * sink to show that reporting leaves the result unchanged.
 */
#include "script/settings.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "core/diagnostics.h"
#include "core/engine_alloc.h"
#include "resources/archive.h"
#include "resources/game_archive.h"
#include "support/archive_fixture.h"
#include "support/diagnostic_log.h"
#include "support/files.h"

namespace {

struct SettingsDeleter {
  void operator()(Settings* settings) const { destroySettings(settings); }
};
using SettingsPtr = std::unique_ptr<Settings, SettingsDeleter>;

// Compared as a whole string, so the line breaks, including the last one, are part of the expected
// default.
const char* const kBuiltInCredit =
    "Tirnel Version 2.0 alpha\n"
    "----------\n"
    "powered by Simple DirectMedia Layer `SDL'\n"
    "  if you wanna get SDL source code :\n"
    "  https://www.libsdl.org/\n";

// Loads the settings from a directory archive "ta" holding the document as Settings.xml, or
// holding no Settings.xml when document is null.
SettingsPtr loadDocument(const char* document) {
  // The stand-by Other.xml makes "ta" exist as an archive that simply lacks a Settings.xml, which
  // is a different case from having no archive.
  writeFile(document ? "ta/Settings.xml" : "ta/Other.xml", document ? document : "<a/>");
  ArchivePtr archive(openGameArchive("ta"));
  if (!archive) return nullptr;
  // The archive is closed when this function returns, so the callers read texts that have to
  // outlive it.
  return SettingsPtr(loadSettings(archive.get()));
}

// Menu texts are reached by index: 0 yes, 1 no, 2 save, 3 load, 4 credit. The tests below use the
// bare numbers in this order.
void expectDefaults(const Settings* settings) {
  EXPECT_STREQ(menuText(settings, 0), "Yes");
  EXPECT_STREQ(menuText(settings, 1), "No");
  EXPECT_STREQ(menuText(settings, 2), "SAVE");
  EXPECT_STREQ(menuText(settings, 3), "LOAD");
  EXPECT_STREQ(menuText(settings, 4), "CREDIT");
  EXPECT_EQ(saveSlotCount(settings), 5);
  EXPECT_STREQ(saveNameTemplate(settings), "%year%-%month%-%day% %chapter%");
  EXPECT_STREQ(emptySlotName(settings), "-------");
  EXPECT_STREQ(creditText(settings), kBuiltInCredit);
  EXPECT_STREQ(saveFailedText(settings), "Save failed");
}

}  // namespace

TEST(Settings, MissingBrokenOrEmptyDocumentGivesTheDefaults) {
  // The null case has to come first: a Settings.xml written by an earlier round would still be in
  // "ta" and be read instead. The cast gives the list a single element type, since nullptr beside
  // string literals would not deduce. The last document is well-formed but has another root, so
  // its creditMessage must not count.
  for (const char* document : {static_cast<const char*>(nullptr), "<Settings>", "<Settings/>",
                               "<Other><creditMessage>x</creditMessage></Other>"}) {
    SettingsPtr settings = loadDocument(document);
    ASSERT_TRUE(settings);
    expectDefaults(settings.get());
  }
  // A null archive is accepted and gives a full set of defaults, not a null result.
  SettingsPtr withoutArchive(loadSettings(nullptr));
  ASSERT_TRUE(withoutArchive);
  expectDefaults(withoutArchive.get());
}

// The element names are spelled as the reader matches them: SaveInfomation, seveMax and seveName.
// Correcting the spelling here would make the reader ignore those elements, as the sink test below
// shows for saveMax and SaveInformation.
TEST(Settings, ReadsEveryValue) {
  SettingsPtr settings = loadDocument(
      "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<Settings>\n"
      "  <MenuMessageList>\n"
      "    <menuMessage type=\"yes\">Oui</menuMessage>\n"
      "    <menuMessage type=\"no\">Non</menuMessage>\n"
      "    <menuMessage type=\"save\">Save</menuMessage>\n"
      "    <menuMessage type=\"load\">Load</menuMessage>\n"
      "    <menuMessage type=\"credit\">Credit</menuMessage>\n"
      "  </MenuMessageList>\n"
      "  <SaveInfomation>\n"
      "    <seveMax>8</seveMax>\n"
      "    <seveName>%year%/%month%/%day% %chapter%</seveName>\n"
      "    <saveNameAbsence>(no data)</saveNameAbsence>\n"
      "  </SaveInfomation>\n"
      "  <creditMessage>Made by us\nwith care\n</creditMessage>\n"
      "</Settings>\n");
  ASSERT_TRUE(settings);
  EXPECT_STREQ(menuText(settings.get(), 0), "Oui");
  EXPECT_STREQ(menuText(settings.get(), 1), "Non");
  EXPECT_STREQ(menuText(settings.get(), 2), "Save");
  EXPECT_STREQ(menuText(settings.get(), 3), "Load");
  EXPECT_STREQ(menuText(settings.get(), 4), "Credit");
  // Indexes outside 0 to 4 give null, so a caller has to check before using the text as a string.
  EXPECT_EQ(menuText(settings.get(), 5), nullptr);
  EXPECT_EQ(menuText(settings.get(), -1), nullptr);
  EXPECT_EQ(saveSlotCount(settings.get()), 8);
  EXPECT_STREQ(saveNameTemplate(settings.get()), "%year%/%month%/%day% %chapter%");
  EXPECT_STREQ(emptySlotName(settings.get()), "(no data)");
  // The line breaks inside the element come through unchanged, the trailing one included.
  EXPECT_STREQ(creditText(settings.get()), "Made by us\nwith care\n");
}

// Defaults are kept value by value: giving one setting leaves the others at their built-in texts.
TEST(Settings, OnlySlotCountGiven) {
  SettingsPtr settings =
      loadDocument("<Settings><SaveInfomation><seveMax>3</seveMax></SaveInfomation></Settings>");
  ASSERT_TRUE(settings);
  EXPECT_EQ(saveSlotCount(settings.get()), 3);
  EXPECT_STREQ(menuText(settings.get(), 2), "SAVE");
  EXPECT_STREQ(creditText(settings.get()), kBuiltInCredit);
}

TEST(Settings, SlotCountMustBeAWholeInteger) {
  struct Case {
    const char* text;
    int count;
  };
  // Leading white space and a sign are accepted, but any character after the digits rejects the
  // whole text and leaves the default 5. Range is judged in two steps: 2147483647 still fits an
  // int and is cut to 1000, while 2147483648 does not fit and counts as no number at all, giving
  // 5. There is no lower limit, so -2 and 0 are kept.
  const Case cases[] = {
      {" 3", 3},
      {"3 ", 5},
      {"\n3", 3},
      {"3\n", 5},
      {"-2", -2},
      {"+4", 4},
      {"0", 0},
      {"three", 5},
      {"3a", 5},
      {"", 5},
      {"0x8", 5},
      {"  ", 5},
      {"1000", 1000},
      {"1001", 1000},  // no menu shows more slots
      {"2147483647", 1000},
      {"2147483648", 5},
      {"-", 5},
      {"9999999999999999999999", 5},
  };
  for (const Case& c : cases) {
    std::string document = std::string("<Settings><SaveInfomation><seveMax>") + c.text +
                           "</seveMax></SaveInfomation></Settings>";
    SettingsPtr settings = loadDocument(document.c_str());
    ASSERT_TRUE(settings) << c.text;
    // The quotes make cases that differ only in white space readable in a failure.
    EXPECT_EQ(saveSlotCount(settings.get()), c.count) << '"' << c.text << '"';
  }
}

// A later element replaces an earlier one only if it is usable itself. Both SaveInfomation
// elements are read into the same settings: the count comes from the first and the empty-slot name
// from the second.
TEST(Settings, LastElementWinsAndMisfitsAreIgnored) {
  SettingsPtr settings = loadDocument(
      "<Settings>"
      "<MenuMessageList>"
      "<menuMessage type=\"save\">First</menuMessage>"
      "<menuMessage type=\"save\">Second</menuMessage>"
      "<menuMessage type=\"Load\">wrong case</menuMessage>"
      "<menuMessage>no type</menuMessage>"
      "<menuMessage type=\"load\"/>"
      "<menuMessage type=\"credit\"><b>child only</b></menuMessage>"
      "<menuMessage type=\"other\">ignored</menuMessage>"
      "</MenuMessageList>"
      "<SaveInfomation><seveMax>7</seveMax><seveMax>6 </seveMax>"
      "<saveMax>9</saveMax><seveName/><!-- seveName --></SaveInfomation>"
      "<SaveInfomation><saveNameAbsence>none</saveNameAbsence></SaveInfomation>"
      "<creditMessage>one</creditMessage><creditMessage>two</creditMessage>"
      "<creditMessage/>"
      "</Settings>");
  ASSERT_TRUE(settings);
  EXPECT_STREQ(menuText(settings.get(), 2), "Second");
  // Neither the type "Load", which differs in case, nor the empty element with the right type may
  // displace the default.
  EXPECT_STREQ(menuText(settings.get(), 3), "LOAD");
  // Text inside a child element is not the message's own text, so the default stays.
  EXPECT_STREQ(menuText(settings.get(), 4), "CREDIT");
  EXPECT_EQ(saveSlotCount(settings.get()), 7);  // the later "6 " is not a number
  // An empty seveName and a comment that mentions the name both leave the template alone.
  EXPECT_STREQ(saveNameTemplate(settings.get()), "%year%-%month%-%day% %chapter%");
  EXPECT_STREQ(emptySlotName(settings.get()), "none");
  EXPECT_STREQ(creditText(settings.get()), "two");
}

// The text a slot line shows for a failed save sits with the save information, read as the
// others are: the last element with text wins, an empty one keeps what stands.
TEST(Settings, TheFailedSaveTextIsTheLastOneGiven) {
  struct Case {
    const char* information;
    const char* text;
  };
  const Case cases[] = {
      {"<saveFailed>Not kept</saveFailed>", "Not kept"},
      {"<saveFailed>First</saveFailed><saveFailed>Second</saveFailed>", "Second"},
      {"<saveFailed>Kept</saveFailed><saveFailed/>", "Kept"},
      {"<saveFailed/>", "Save failed"},
  };
  for (const Case& c : cases) {
    SettingsPtr settings = loadDocument(
        (std::string("<Settings><SaveInfomation>") + c.information + "</SaveInfomation></Settings>")
            .c_str());
    ASSERT_TRUE(settings);
    EXPECT_STREQ(saveFailedText(settings.get()), c.text) << c.information;
    // The failed-save text and the empty-slot name share a parent element but must not affect each
    // other.
    EXPECT_STREQ(emptySlotName(settings.get()), "-------") << c.information;
  }
}

TEST(Settings, ShortMemoryGivesNullOrWholeTexts) {
  writeFile("ta/Settings.xml",
            "<Settings><MenuMessageList><menuMessage type=\"save\">A much longer save text"
            "</menuMessage></MenuMessageList></Settings>");
  ArchivePtr archive(openGameArchive("ta"));
  ASSERT_TRUE(archive);
  // The archive is opened before the loop, so the failing allocation falls within the load. A load
  // that runs short may return null, or settings whose save text is wholly the default or wholly
  // the new one, never a cut-off piece.
  for (long nth = 1; nth < 30; ++nth) {
    failAllocation(nth);
    SettingsPtr settings(loadSettings(archive.get()));
    // Turned off before the checks and before the skip below, so that the failure does not reach
    // into later work.
    failAllocation(0);
    if (!settings) continue;
    std::string save = menuText(settings.get(), 2);
    EXPECT_TRUE(save == "SAVE" || save == "A much longer save text") << nth;
    EXPECT_STREQ(creditText(settings.get()), kBuiltInCredit) << nth;
  }
}

namespace {

// Every value of the record in one text, so that two reads can be compared whole.
std::string describeSettings(const Settings* settings) {
  std::string text;
  // Stops at 5 because index 5 gives null, which must not be turned into a std::string.
  for (int i = 0; i < 5; ++i) text += std::string(menuText(settings, i)) + "|";
  return text + std::to_string(saveSlotCount(settings)) + "|" + saveNameTemplate(settings) + "|" +
         emptySlotName(settings) + "|" + creditText(settings);
}

// A Settings.xml whose line 2 holds the given elements inside SaveInfomation.
std::string saveInformation(const std::string& elements) {
  return "<Settings>\n<SaveInfomation>" + elements + "</SaveInfomation>\n</Settings>\n";
}

// The same on line 2, inside MenuMessageList.
std::string menuMessages(const std::string& elements) {
  return "<Settings>\n<MenuMessageList>" + elements + "</MenuMessageList>\n</Settings>\n";
}

}  // namespace

TEST(Settings, TellsTheSinkWhatItIgnoresAndReadsTheSame) {
  struct Case {
    const char* document;  // null: no Settings.xml at all
    int code;              // -1: nothing to report
    int line;
    const char* message;  // a part of the finding's text
  };
  const std::string clean =
      "<?xml version=\"1.0\"?>\n<Settings>\n<MenuMessageList>\n"
      "<menuMessage type=\"save\">Save</menuMessage><!-- a note -->\n</MenuMessageList>\n"
      "<SaveInfomation>\n<seveMax>0</seveMax>\n<seveName>%chapter%</seveName>\n"
      "</SaveInfomation>\n<creditMessage>us</creditMessage>\n</Settings>\n";
  const std::string laterCount = saveInformation("<seveMax>7</seveMax>\n<seveMax>7 </seveMax>");
  const std::string large = saveInformation("<seveMax>5000</seveMax>");
  const std::string beyond = saveInformation("<seveMax>2147483648</seveMax>");
  // A negative count is reported although it is still taken over, as the whole-integer test shows.
  const std::string negative = saveInformation("<seveMax>-2</seveMax>");
  const std::string emptyCount = saveInformation("<seveMax/>");
  const std::string emptyTemplate = saveInformation("<seveName/>");
  const std::string emptyFailure = saveInformation("<saveFailed/>");
  const std::string misspelt = saveInformation("<saveMax>9</saveMax>");
  const std::string wrongType = menuMessages("<menuMessage type=\"Load\">L</menuMessage>");
  const std::string noType = menuMessages("<menuMessage>L</menuMessage>");
  const std::string noText = menuMessages("<menuMessage type=\"save\"><b>Save</b></menuMessage>");
  const std::string notAMessage = menuMessages("<message type=\"save\">S</message>");
  const Case cases[] = {
      {clean.c_str(), -1, 0, ""},
      {nullptr, -1, 0, ""},
      {laterCount.c_str(), DiagSettingSkipped, 3,
       "seveMax \"7 \" is not an integer: the slot count stays 7"},
      {large.c_str(), DiagSettingSkipped, 2, "seveMax \"5000\" is above 1000"},
      {beyond.c_str(), DiagSettingSkipped, 2,
       "is beyond the range of an int: the slot count stays 5"},
      {negative.c_str(), DiagSettingSkipped, 2, "seveMax \"-2\" is negative"},
      {emptyCount.c_str(), DiagSettingSkipped, 2, "seveMax has no text: the slot count stays 5"},
      {emptyTemplate.c_str(), DiagSettingSkipped, 2,
       "seveName has no text: the save-name template stays \"%year%-%month%-%day% %chapter%\""},
      {emptyFailure.c_str(), DiagSettingSkipped, 2,
       "saveFailed has no text: the failed-save text stays \"Save failed\""},
      {misspelt.c_str(), DiagSettingSkipped, 2, "\"saveMax\" is ignored"},
      {wrongType.c_str(), DiagSettingSkipped, 2, "menuMessage type \"Load\" is ignored"},
      {noType.c_str(), DiagSettingSkipped, 2, "a menuMessage without a type is ignored"},
      {noText.c_str(), DiagSettingSkipped, 2,
       "menuMessage has no text: the menu text stays \"SAVE\""},
      {notAMessage.c_str(), DiagSettingSkipped, 2, "\"message\" is ignored"},
      {"<Settings>\n<creditMessage/>\n</Settings>", DiagSettingSkipped, 2,
       "the built-in credit text stays"},
      {"<Settings>\n<SaveInformation><seveMax>3</seveMax></SaveInformation>\n</Settings>",
       DiagSettingSkipped, 2, "\"SaveInformation\" is ignored"},
      {"<?xml version=\"1.0\"?>\n<Setting><creditMessage>x</creditMessage></Setting>",
       DiagSettingSkipped, 2, "every setting keeps its default"},
      {"<Settings>", DiagDocumentUnreadable, 0,
       "Settings.xml does not parse: every setting keeps its default"},
  };
  for (const Case& c : cases) {
    writeFile(c.document ? "ta/Settings.xml" : "ta/Other.xml", c.document ? c.document : "<a/>");
    ArchivePtr archive(openGameArchive("ta"));
    ASSERT_TRUE(archive);
    std::vector<HeardFinding> findings;
    DiagnosticSink sink = findingCollector(&findings);
    // Both loads read the same archive, one without a sink and one with it, so any difference
    // between them comes from the reporting.
    SettingsPtr plain(loadSettings(archive.get()));
    SettingsPtr observed(loadSettingsObserved(archive.get(), &sink));
    archive.reset();
    // Clears the directory for the next case; otherwise the case without a document would find the
    // Settings.xml of the one before. The archive is released first so that nothing holds the
    // files open.
    std::filesystem::remove_all("ta");
    const char* shown = c.document ? c.document : "(none)";
    ASSERT_TRUE(plain && observed) << shown;
    EXPECT_EQ(describeSettings(observed.get()), describeSettings(plain.get())) << shown;
    if (c.code < 0) {
      // The message after the check is evaluated only on failure, that is, when there is a first
      // finding to index.
      EXPECT_TRUE(findings.empty()) << shown << "\n" << findings[0].message;
      continue;
    }
    // Exactly one finding per case, even where a misnamed root makes its whole content useless.
    // Being an ASSERT, it also guards the indexing below.
    ASSERT_EQ(findings.size(), 1u) << shown;
    EXPECT_EQ(findings[0].code, c.code) << shown;
    EXPECT_EQ(findings[0].line, c.line) << shown;
    EXPECT_EQ(findings[0].column, 0) << shown;
    EXPECT_NE(findings[0].message.find(c.message), std::string::npos) << shown << "\n"
                                                                      << findings[0].message;
  }
}
