/*
 * Checks how the loader turns Layers.xml, read from an archive, into a table of layers, and which
 * layers it leaves out. Most tests write a document into the directory "ta", open that directory
 * as an archive, load the table and read it back through the accessor functions. Since "ta" is
 * shared, a file written by one load stays there until it is overwritten or the directory is
 * removed. The later tests fail chosen allocations, and compare a plain load with one that reports
 * findings to a sink.
 */
#include "script/layer_definitions.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "core/diagnostics.h"
#include "core/engine_alloc.h"
#include "resources/archive.h"
#include "resources/game_archive.h"
#include "script/text_buffer.h"
#include "support/archive_fixture.h"
#include "support/diagnostic_log.h"
#include "support/files.h"

namespace {

// Lets unique_ptr release a table through destroyLayerDefinitions, the counterpart of the load
// functions. unique_ptr skips the deleter for a null pointer, so a failed load can be wrapped as
// it is.
struct DefinitionsDeleter {
  void operator()(LayerDefinitions* definitions) const { destroyLayerDefinitions(definitions); }
};
using DefinitionsPtr = std::unique_ptr<LayerDefinitions, DefinitionsDeleter>;

// Loads the table from a directory archive "ta" whose Layers.xml holds the given document.
DefinitionsPtr loadDocument(const std::string& document) {
  // The file has to exist before the directory is opened as an archive. Each call overwrites the
  // document of the call before.
  writeFile("ta/Layers.xml", document);
  ArchivePtr archive(openGameArchive("ta"));
  if (!archive) return nullptr;
  // The archive closes when this function returns while the callers go on reading the table, so a
  // table must not depend on its archive staying open.
  return DefinitionsPtr(loadLayerDefinitions(archive.get()));
}

// A document with one Layer made of a valid set of elements plus the extra ones given;
// the elements named in extra come after the defaults, so they win.
std::string oneLayer(const std::string& extra) {
  // The extra elements land inside the same Layer after the defaults. With "<x>12px</x>" the layer
  // holds x twice, first 0 and then 12px, and the second one decides.
  return "<LayerList><Layer><name>bg</name><priority>1</priority><x>0</x><y>0</y>"
         "<width>640</width><height>480</height>" +
         extra + "</Layer></LayerList>";
}

}  // namespace

// The second layer lists its elements in another order, with a comment and line breaks between
// them, so values must be found by element name and not by position.
TEST(LayerDefinitions, ReadsEveryValueInDocumentOrder) {
  DefinitionsPtr table = loadDocument(
      "<?xml version=\"1.0\"?>\n<LayerList>\n"
      "  <Layer><name>back</name><priority>0</priority><x>-10</x><y>20</y>"
      "<width>660</width><height>500</height></Layer>\n"
      "  <Layer>\n    <isUpdateLowerLayer>true</isUpdateLowerLayer>"
      "<isClearUpperLayer>true</isClearUpperLayer><updateFromPriority>3</updateFromPriority>"
      "<!-- a note --><name>face</name><priority>+7</priority><x>1</x><y>2</y>"
      "<width>3</width><height>4</height></Layer>\n</LayerList>\n");
  ASSERT_TRUE(table);
  ASSERT_EQ(layerCount(table.get()), 2);
  EXPECT_STREQ(layerName(table.get(), 0), "back");
  EXPECT_FALSE(layerIsUpdateLowerLayer(table.get(), 0));
  EXPECT_FALSE(layerIsClearUpperLayer(table.get(), 0));
  // An absent updateFromPriority reads as -1, while the two absent flags above read as false.
  EXPECT_EQ(layerUpdateFromPriority(table.get(), 0), -1);
  EXPECT_EQ(layerPriority(table.get(), 0), 0);
  EXPECT_EQ(layerX(table.get(), 0), -10);
  EXPECT_EQ(layerY(table.get(), 0), 20);
  EXPECT_EQ(layerWidth(table.get(), 0), 660);
  EXPECT_EQ(layerHeight(table.get(), 0), 500);
  // A freshly loaded layer already owns a value buffer, which holds empty text and is not null.
  ASSERT_TRUE(layerValue(table.get(), 0));
  EXPECT_STREQ(textBufferData(layerValue(table.get(), 0)), "");
  EXPECT_STREQ(layerName(table.get(), 1), "face");
  EXPECT_TRUE(layerIsUpdateLowerLayer(table.get(), 1));
  EXPECT_TRUE(layerIsClearUpperLayer(table.get(), 1));
  EXPECT_EQ(layerUpdateFromPriority(table.get(), 1), 3);
  // The document says "+7": a leading plus sign is accepted and gives 7.
  EXPECT_EQ(layerPriority(table.get(), 1), 7);
  EXPECT_EQ(layerHeight(table.get(), 1), 4);
  // Each layer needs a buffer of its own; with a shared one, text written for one layer would show
  // up in the other.
  EXPECT_NE(layerValue(table.get(), 0), layerValue(table.get(), 1));
}

// Each case adds one element to a layer that is valid without it, so the count of 1 or 0 depends
// on that element alone.
TEST(LayerDefinitions, KeepsOrSkipsEachLayerByItsValues) {
  struct Case {
    const char* extra;
    bool valid;
  };
  // Numbers may have blanks in front but nothing behind: " 12" passes, "12 " and "12px" do not.
  // The largest int, 2147483647, is kept and one more drops the layer. An empty required element
  // drops it too, even though a good default came earlier, because the later element counts.
  const Case cases[] = {
      {"<isUpdateLowerLayer>TRUE</isUpdateLowerLayer>", false},
      {"<isUpdateLowerLayer>false</isUpdateLowerLayer>", true},
      {"<isClearUpperLayer>yes</isClearUpperLayer>", false},
      {"<IsUpdateLowerLayer>oops</IsUpdateLowerLayer>", true},  // not our element at all
      {"<x> 12</x>", true},
      {"<x>12 </x>", false},
      {"<x>12px</x>", false},
      {"<x></x>", false},  // no text: absent, and x is required
      {"<x>   </x>", false},
      {"<y>-</y>", false},
      {"<width>2147483647</width>", true},
      {"<width>2147483648</width>", false},  // outside int
      {"<height>-2147483649</height>", false},
      {"<height>99999999999999999999</height>", false},
      {"<priority>300</priority>", true},
      {"<priority>-1</priority>", false},
      {"<priority>0x10</priority>", false},
      {"<updateFromPriority>-5</updateFromPriority>", true},
      {"<updateFromPriority>five</updateFromPriority>", false},
      {"<updateFromPriority/>", true},  // absent: none
      {"<name>later</name>", true},
      {"<name/>", false},  // the later, empty name counts: no name
  };
  for (const Case& c : cases) {
    DefinitionsPtr table = loadDocument(oneLayer(c.extra));
    // A bad layer costs only itself: the table must exist even when its count is 0.
    ASSERT_TRUE(table) << c.extra;
    EXPECT_EQ(layerCount(table.get()), c.valid ? 1 : 0) << c.extra;
  }
}

// Complements the test above, which looks at the count only: here the accepted spellings must also
// give the right values in place of the defaults x 0, priority 1 and name "bg".
TEST(LayerDefinitions, ReadsTheValuesTheEdgeCasesGive) {
  DefinitionsPtr table =
      loadDocument(oneLayer("<x> 12</x><priority>300</priority>"
                            "<updateFromPriority>-5</updateFromPriority>"
                            "<name>later</name>"
                            "<IsUpdateLowerLayer>true</IsUpdateLowerLayer>"));
  ASSERT_TRUE(table);
  ASSERT_EQ(layerCount(table.get()), 1);
  EXPECT_EQ(layerX(table.get(), 0), 12);
  EXPECT_EQ(layerPriority(table.get(), 0), 300);
  // A negative number is stored as written, so -5 stays apart from the -1 that stands for an
  // absent element.
  EXPECT_EQ(layerUpdateFromPriority(table.get(), 0), -5);
  EXPECT_STREQ(layerName(table.get(), 0), "later");
  // Element names are matched by case: the capitalised element is ignored even with the valid text
  // "true", and the flag stays false.
  EXPECT_FALSE(layerIsUpdateLowerLayer(table.get(), 0));
}

// The layer "broken" lacks x, y, width and height, and Other is not a Layer. The indices close up
// over the gap, so the second "a", third in the document, is found at index 1 with priority 2.
TEST(LayerDefinitions, InvalidLayersAreSkippedAndDuplicatesKept) {
  DefinitionsPtr table = loadDocument(
      "<LayerList>"
      "<Layer><name>a</name><priority>1</priority><x>0</x><y>0</y><width>1</width>"
      "<height>1</height></Layer>"
      "<Layer><name>broken</name><priority>1</priority></Layer>"
      "<Layer><name>a</name><priority>2</priority><x>0</x><y>0</y><width>1</width>"
      "<height>1</height></Layer>"
      "<Other><name>z</name></Other>"
      "</LayerList>");
  ASSERT_TRUE(table);
  ASSERT_EQ(layerCount(table.get()), 2);
  EXPECT_STREQ(layerName(table.get(), 0), "a");
  EXPECT_STREQ(layerName(table.get(), 1), "a");
  EXPECT_EQ(layerPriority(table.get(), 1), 2);
}

TEST(LayerDefinitions, GrowsPastFourEntries) {
  std::string document = "<LayerList>";
  for (int i = 0; i < 9; ++i) {
    document += "<Layer><name>L" + std::to_string(i) + "</name><priority>" + std::to_string(i) +
                "</priority><x>0</x><y>0</y><width>1</width><height>1</height></Layer>";
  }
  DefinitionsPtr table = loadDocument(document + "</LayerList>");
  ASSERT_TRUE(table);
  ASSERT_EQ(layerCount(table.get()), 9);
  // Nine layers outgrow room for 4 and then for 8; a capacity of 16 fits doubling from 4. A change
  // to the growth rule has to change this number too.
  EXPECT_EQ(table->definitionCapacity, 16);
  for (int i = 0; i < 9; ++i) {
    // The right side is a std::string, so this compares the characters and not the pointers.
    EXPECT_EQ(layerName(table.get(), i), "L" + std::to_string(i));
    EXPECT_EQ(layerPriority(table.get(), i), i);
  }
}

TEST(LayerDefinitions, MissingOrBrokenDocumentGivesNoTable) {
  // The comma operator finishes the write before the archive is opened. The archive itself is good
  // and merely lacks Layers.xml, which keeps a missing document apart from a missing archive.
  ArchivePtr empty((writeFile("ta/Other.xml", "<a/>"), openGameArchive("ta")));
  ASSERT_TRUE(empty);
  EXPECT_EQ(loadLayerDefinitions(empty.get()), nullptr);
  empty.reset();
  // The inner Layer is never closed. A document that does not parse gives null, not a table with
  // the layers read so far.
  EXPECT_EQ(loadDocument("<LayerList><Layer></LayerList>"), nullptr);
  EXPECT_EQ(loadLayerDefinitions(nullptr), nullptr);
}

// A document that parses gives a table even with no layers in it, unlike a broken one. In the
// second document the root is Layers instead of LayerList, so its Layer child does not count.
TEST(LayerDefinitions, DocumentWithoutLayersGivesAnEmptyTable) {
  for (const char* document : {"<LayerList/>", "<Layers><Layer/></Layers>"}) {
    DefinitionsPtr table = loadDocument(document);
    ASSERT_TRUE(table) << document;
    EXPECT_EQ(layerCount(table.get()), 0) << document;
  }
}

TEST(LayerDefinitions, AccessorsOutOfRangeGiveNullOrZero) {
  // The flag and updateFromPriority are set to values other than zero, so an accessor that wrongly
  // read layer 0 would be noticed.
  DefinitionsPtr table =
      loadDocument(oneLayer("<updateFromPriority>4</updateFromPriority>"
                            "<isClearUpperLayer>true</isClearUpperLayer>"));
  ASSERT_TRUE(table);
  ASSERT_EQ(layerCount(table.get()), 1);
  // The single layer has index 0, so -1 and 1 are the nearest indices outside on either side.
  for (int i : {-1, 1}) {
    EXPECT_EQ(layerName(table.get(), i), nullptr);
    EXPECT_EQ(layerValue(table.get(), i), nullptr);
    EXPECT_FALSE(layerIsUpdateLowerLayer(table.get(), i));
    EXPECT_FALSE(layerIsClearUpperLayer(table.get(), i));
    // Out of range gives 0 here, not the -1 of a layer without the element.
    EXPECT_EQ(layerUpdateFromPriority(table.get(), i), 0);
    EXPECT_EQ(layerPriority(table.get(), i), 0);
    EXPECT_EQ(layerX(table.get(), i), 0);
    EXPECT_EQ(layerY(table.get(), i), 0);
    EXPECT_EQ(layerWidth(table.get(), i), 0);
    EXPECT_EQ(layerHeight(table.get(), i), 0);
  }
}

// Five layers are one more than the first room of four, so the failures tried can also hit the
// growth of the table.
TEST(LayerDefinitions, ShortMemoryLosesALayerOrTheTableButNeverCrashes) {
  std::string document = "<LayerList>";
  for (int i = 0; i < 5; ++i) {
    document += "<Layer><name>L" + std::to_string(i) +
                "</name><priority>1</priority><x>0</x><y>0</y><width>1</width>"
                "<height>1</height></Layer>";
  }
  document += "</LayerList>";
  writeFile("ta/Layers.xml", document);
  // Opened once, before any allocation is made to fail, so the failures hit the load alone.
  ArchivePtr archive(openGameArchive("ta"));
  ASSERT_TRUE(archive);
  // Fail each engine allocation in turn: the table is either absent or holds only whole,
  // correctly named layers in document order.
  for (long nth = 1; nth < 40; ++nth) {
    failAllocation(nth);
    DefinitionsPtr table(loadLayerDefinitions(archive.get()));
    // Switched off before the table is looked at, so that a failure still pending cannot strike
    // outside the load.
    failAllocation(0);
    if (!table) continue;
    // One failed allocation may cost at most one of the five layers, unless it costs the whole
    // table.
    EXPECT_GE(layerCount(table.get()), 4) << nth;
    int previous = -1;
    for (int i = 0; i < layerCount(table.get()); ++i) {
      ASSERT_TRUE(layerValue(table.get(), i)) << nth;
      // "L3" gives 3. A name cut down to "L" would make std::stoi throw and so fail the test.
      int number = std::stoi(std::string(layerName(table.get(), i)).substr(1));
      // Numbers may be missing but must rise: 0, 1, 3, 4 passes, while a repeated or misplaced
      // layer does not.
      EXPECT_GT(number, previous) << nth;
      previous = number;
    }
  }
}

namespace {

// Every value of the table in one line, so that two reads can be compared whole.
std::string describeTable(const LayerDefinitions* table) {
  // Keeps a missing table apart from an empty one, which gives an empty string.
  if (!table) return "no table";
  std::string text;
  for (int i = 0; i < layerCount(table); ++i) {
    // A layer from oneLayer without extras reads "bg 1 -1 00 0,0 640x480; ", where 00 are the two
    // flags.
    text += std::string(layerName(table, i)) + " " + std::to_string(layerPriority(table, i)) + " " +
            std::to_string(layerUpdateFromPriority(table, i)) + " " +
            std::to_string(layerIsUpdateLowerLayer(table, i)) +
            std::to_string(layerIsClearUpperLayer(table, i)) + " " +
            std::to_string(layerX(table, i)) + "," + std::to_string(layerY(table, i)) + " " +
            std::to_string(layerWidth(table, i)) + "x" + std::to_string(layerHeight(table, i)) +
            "; ";
  }
  return text;
}

// A layer "bg" on line 2 with every required value, and the extra elements on line 3.
std::string layerOnLineTwo(const std::string& extra) {
  return "<LayerList>\n<Layer><name>bg</name><priority>1</priority><x>0</x><y>0</y>"
         "<width>640</width><height>480</height>\n" +
         extra + "</Layer>\n</LayerList>\n";
}

}  // namespace

TEST(LayerDefinitions, TellsTheSinkWhatItLeavesOutAndReadsTheSame) {
  const std::string valid =
      "<priority>1</priority><x>0</x><y>0</y><width>1</width><height>1</height>";
  struct Case {
    std::string document;  // empty: no Layers.xml at all
    int code;              // -1: nothing to report
    int line;
    const char* message;  // a part of the finding's text
  };
  const Case cases[] = {
      // Equal priorities stack in table order, which is no fault.
      {"<LayerList>\n<Layer><name>bg</name>" + valid +
           "<isClearUpperLayer>true</isClearUpperLayer><!-- note --></Layer>\n"
           "<Layer><name>face</name><updateFromPriority>-5</updateFromPriority>" +
           valid + "</Layer>\n<Other/></LayerList>",
       -1, 0, ""},
      {"<LayerList>\n<Layer>" + valid + "</Layer>\n</LayerList>", DiagLayerSkipped, 2,
       "a layer without a name is skipped"},
      {"<LayerList>\n<Layer><name>bg</name><priority>1</priority><x>0</x><y>0</y>"
       "<width>1</width></Layer>\n</LayerList>",
       DiagLayerSkipped, 2, "layer \"bg\" is skipped: it has no height"},
      {layerOnLineTwo("<height/>"), DiagLayerSkipped, 3,
       "layer \"bg\" is skipped: its height is empty"},
      {layerOnLineTwo("<name/>"), DiagLayerSkipped, 3, "a layer without a name is skipped"},
      {layerOnLineTwo("<isClearUpperLayer>yes</isClearUpperLayer>"), DiagLayerSkipped, 3,
       "layer \"bg\" is skipped: isClearUpperLayer \"yes\" is neither \"true\" nor \"false\""},
      {layerOnLineTwo("<priority>-1</priority>"), DiagLayerSkipped, 3,
       "layer \"bg\" is skipped: its priority \"-1\" is negative"},
      {layerOnLineTwo("<x>12 </x>"), DiagLayerSkipped, 3, "its x \"12 \" is not an integer"},
      {layerOnLineTwo("<updateFromPriority>five</updateFromPriority>"), DiagLayerSkipped, 3,
       "its updateFromPriority \"five\" is not an integer"},
      {layerOnLineTwo("<width>2147483648</width>"), DiagLayerSkipped, 3,
       "its width \"2147483648\" is beyond the range of an int"},
      // Kept in the table, but the layer manager makes no layer above 254.
      {layerOnLineTwo("<priority>255</priority>"), DiagLayerSkipped, 3,
       "its priority \"255\" is above 254"},
      // Commands and saves reach a name's last layer only.
      {"<LayerList>\n<Layer><name>bg</name>" + valid + "</Layer>\n<Layer>\n<name>bg</name>" +
           valid + "</Layer>\n</LayerList>",
       DiagLayerSkipped, 4, "layer \"bg\" repeats the name of an earlier layer"},
      // The earlier "bg" is never made, so the later one is the only one shown.
      {"<LayerList>\n<Layer><name>bg</name><priority>300</priority><x>0</x><y>0</y>"
       "<width>1</width><height>1</height></Layer>\n<Layer><name>bg</name>" +
           valid + "</Layer>\n</LayerList>",
       DiagLayerSkipped, 2, "its priority \"300\" is above 254"},
      {"", DiagNoLayers, 0, "Layers.xml is missing"},
      {"<LayerList><Layer></LayerList>", DiagNoLayers, 0, "Layers.xml does not parse"},
  };
  for (const Case& c : cases) {
    // The case without Layers.xml still writes another file, so that "ta" exists and opens as an
    // archive.
    writeFile(c.document.empty() ? "ta/Other.xml" : "ta/Layers.xml", c.document);
    ArchivePtr archive(openGameArchive("ta"));
    ASSERT_TRUE(archive) << c.document;
    std::vector<HeardFinding> findings;
    DiagnosticSink sink = findingCollector(&findings);
    DefinitionsPtr plain(loadLayerDefinitions(archive.get()));
    DefinitionsPtr observed(loadLayerDefinitionsObserved(archive.get(), &sink));
    // The archive is closed before its directory is deleted. Without the deletion, the case that
    // expects no Layers.xml would find the one left by the case before.
    archive.reset();
    std::filesystem::remove_all("ta");
    // Where no table can be loaded, both sides must read "no table".
    EXPECT_EQ(describeTable(observed.get()), describeTable(plain.get())) << c.document;
    if (c.code < 0) {
      // The streamed part is evaluated only when the expectation fails, so findings[0] is not
      // touched while the list is empty.
      EXPECT_TRUE(findings.empty()) << c.document << "\n" << findings[0].message;
      continue;
    }
    // Exactly one finding: the name repeated after a layer of priority 300 must not add a second
    // one. The assertion also guards the findings[0] below.
    ASSERT_EQ(findings.size(), 1u) << c.document;
    EXPECT_EQ(findings[0].code, c.code) << c.document;
    EXPECT_EQ(findings[0].line, c.line) << c.document;
    // These findings name a line but no column; for a missing or unparsable document the line is 0
    // as well.
    EXPECT_EQ(findings[0].column, 0) << c.document;
    EXPECT_NE(findings[0].message.find(c.message), std::string::npos) << c.document << "\n"
                                                                      << findings[0].message;
  }
}
