#include "persistence/save_file.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <memory>
#include <string>

#include "support/files.h"

namespace {

struct DocumentDeleter {
  void operator()(xmlDoc* document) const { xmlFreeDoc(document); }
};
using DocumentPtr = std::unique_ptr<xmlDoc, DocumentDeleter>;

// A small document with the given root element.
DocumentPtr makeDocument(const char* root) {
  DocumentPtr document(xmlNewDoc(BAD_CAST "1.0"));
  xmlDocSetRootElement(document.get(), xmlNewDocRawNode(document.get(), nullptr, BAD_CAST root,
                                                        BAD_CAST "text & more"));
  return document;
}

// The names in the working directory, to see that no temporary file is left behind.
int fileCount() {
  int count = 0;
  for (const auto& entry : std::filesystem::directory_iterator(".")) {
    (void)entry;
    ++count;
  }
  return count;
}

struct StepFailure {
  explicit StepFailure(SaveFileStep step) { failSaveFileStep(step); }
  ~StepFailure() { failSaveFileStep(SaveStepNone); }
};

}  // namespace

TEST(SaveFile, WritesExactlyWhatXmlSaveFileWrites) {
  DocumentPtr document = makeDocument("Root");
  ASSERT_GT(xmlSaveFile("reference.xml", document.get()), 0);
  ASSERT_EQ(saveDocumentAtomically(document.get(), "Save.xml"), 0);
  EXPECT_EQ(readFile("Save.xml"), readFile("reference.xml"));
  EXPECT_EQ(readFile("Save.xml"), "<?xml version=\"1.0\"?>\n<Root>text &amp; more</Root>\n");
  EXPECT_EQ(fileCount(), 2);
}

TEST(SaveFile, ReplacesTheOldFileWithTheUsualPermissions) {
  writeFile("Save.xml", "an older and much longer save that must vanish completely");
  DocumentPtr document = makeDocument("New");
  ASSERT_EQ(saveDocumentAtomically(document.get(), "Save.xml"), 0);
  EXPECT_EQ(readFile("Save.xml"), "<?xml version=\"1.0\"?>\n<New>text &amp; more</New>\n");
  struct stat status;
  ASSERT_EQ(stat("Save.xml", &status), 0);
  mode_t mask = umask(0);
  umask(mask);
  EXPECT_EQ(status.st_mode & 0777, 0666 & ~mask);
  EXPECT_EQ(fileCount(), 1);
}

TEST(SaveFile, WritesIntoASubdirectory) {
  std::filesystem::create_directory("slots");
  DocumentPtr document = makeDocument("Root");
  ASSERT_EQ(saveDocumentAtomically(document.get(), "slots/Save.xml"), 0);
  EXPECT_EQ(readFile("slots/Save.xml"), "<?xml version=\"1.0\"?>\n<Root>text &amp; more</Root>\n");
}

TEST(SaveFile, AFailingStepLeavesThePreviousFileByteForByte) {
  const std::string previous =
      "<?xml version=\"1.0\"?>\n<Old>kept\xe2\x80\x94"
      "as is</Old>\n";
  for (SaveFileStep step : {SaveStepCreate, SaveStepWrite, SaveStepSync, SaveStepRename}) {
    writeFile("Save.xml", previous);
    StepFailure failure(step);
    DocumentPtr document = makeDocument("New");
    EXPECT_EQ(saveDocumentAtomically(document.get(), "Save.xml"), 1) << step;
    EXPECT_EQ(readFile("Save.xml"), previous) << step;
    EXPECT_EQ(fileCount(), 1) << step;  // no temporary file left over
  }
}

TEST(SaveFile, FailureWithoutAnOldFileLeavesNothing) {
  StepFailure failure(SaveStepWrite);
  DocumentPtr document = makeDocument("New");
  EXPECT_EQ(saveDocumentAtomically(document.get(), "Save.xml"), 1);
  EXPECT_FALSE(fileExists("Save.xml"));
  EXPECT_EQ(fileCount(), 0);
}

TEST(SaveFile, ARealFailureIsReportedAndCleanedUp) {
  // A directory stands where the file should go: the rename is refused by the system.
  std::filesystem::create_directory("Save.xml");
  writeFile("Save.xml/inside", "x");
  DocumentPtr document = makeDocument("New");
  EXPECT_EQ(saveDocumentAtomically(document.get(), "Save.xml"), 1);
  EXPECT_EQ(readFile("Save.xml/inside"), "x");
  EXPECT_EQ(fileCount(), 1);
  // A folder that does not exist: the temporary file cannot even be made.
  EXPECT_EQ(saveDocumentAtomically(document.get(), "missing/Save.xml"), 1);
  EXPECT_EQ(saveDocumentAtomically(nullptr, "Other.xml"), 1);
  EXPECT_EQ(fileCount(), 1);
}

TEST(SaveFile, FailedDirectorySyncIsReportedButTheFileIsInPlace) {
  StepFailure failure(SaveStepSyncDirectory);
  DocumentPtr document = makeDocument("New");
  EXPECT_EQ(saveDocumentAtomically(document.get(), "Save.xml"), 1);
  EXPECT_EQ(readFile("Save.xml"), "<?xml version=\"1.0\"?>\n<New>text &amp; more</New>\n");
  EXPECT_EQ(fileCount(), 1);
}
