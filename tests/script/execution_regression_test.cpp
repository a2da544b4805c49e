// Inputs the lexer fuzz target found while running scenarios advance by advance, each with
// the property it broke.
#include <gtest/gtest.h>

#include <string>

#include "resources/archive.h"
#include "resources/game_archive.h"
#include "script/execution.h"
#include "script/lexer.h"
#include "script/script_context.h"
#include "script/script_fixture.h"
#include "support/files.h"

namespace {

// An archive over another that counts how often an entry is opened, and so how often a
// scenario file is read.
struct CountingArchive {
  Archive archive;
  Archive* inner;
  int opens;
};

Archive* innerOf(Archive* archive) { return static_cast<CountingArchive*>(archive->state)->inner; }

const ArchiveOps kCountingOps = {
    [](Archive* a, const char* name) {
      ++static_cast<CountingArchive*>(a->state)->opens;
      return archiveOpenEntry(innerOf(a), name);
    },
    [](Archive* a, int index) {
      ++static_cast<CountingArchive*>(a->state)->opens;
      return archiveOpenEntryAt(innerOf(a), index);
    },
    [](Archive* a, const char* name) { return archiveFindEntry(innerOf(a), name); },
    [](Archive* a) { return archiveEntryCount(innerOf(a)); },
    [](Archive* a) {
      auto* counting = static_cast<CountingArchive*>(a->state);
      archiveDestroy(counting->inner);
      delete counting;
    },
    [](Archive* a) { return archiveGetChar(innerOf(a)); },
    [](Archive* a, void* buffer, int size, int count) {
      return archiveRead(innerOf(a), buffer, size, count);
    },
    [](Archive* a, int offset, int origin) { return archiveSeek(innerOf(a), offset, origin); },
    [](Archive* a) { return archiveEntrySize(innerOf(a)); },
    [](Archive* a) { return archiveTell(innerOf(a)); },
    [](Archive* a) { return archiveAtEnd(innerOf(a)); },
    [](Archive* a) { return archiveCloseEntry(innerOf(a)); },
};

// The context over "ta" as createScript makes it, but before any scenario file is read, with
// the counting archive under it; the count is reached through *counting.
ScriptPtr countedScript(CountingArchive** counting) {
  auto* made = new CountingArchive{{nullptr, &kCountingOps}, openGameArchive("ta"), 0};
  made->archive.state = made;
  *counting = made;
  return ScriptPtr(prepareScript(&made->archive, nullptr));
}

// A "reset" that the file reaches again after it: every reset reads "start" anew and starts
// it from the top, and no statement stops. The bound of an advance counts statements only, so
// one advance would read the file some 200,000 times, which takes seconds, and the game would
// not answer meanwhile; an advance is also bounded in the files it reads. A circle through
// "load" behaves the same.
const char kResetCircle[] =
    "#label top\r\n#music song\r\nfjamp x>3,done\r\n#variablifjamp x>3,done\r\n"
    "#v#labe f\"one\r\n#reset\r\n";

TEST(ExecutionRegression, AnAdvanceReadsItsFilesABoundedNumberOfTimes) {
  writeFile("ta/Layers.xml", layersXml({"bg", "chara", "music"}));
  writeFile("ta/Variables.xml", variablesXml({{"x", "local"}, {"tea", "local"}, {"g", "global"}}));
  writeFile("ta/start", kResetCircle);
  CountingArchive* counting = nullptr;
  ScriptPtr context = countedScript(&counting);
  ASSERT_TRUE(context);
  ASSERT_EQ(loadScenarioFile(context.get(), "start"), 0);
  counting->opens = 0;
  advance(context.get());
  EXPECT_LE(counting->opens, 1000);
}

}  // namespace
