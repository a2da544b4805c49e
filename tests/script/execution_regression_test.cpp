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
#include "support/counting_archive.h"
#include "support/files.h"

namespace {

// The context over "ta" as createScript makes it, but before any scenario file is read, with
// the counting archive under it; the count is reached through *counting.
ScriptPtr countedScript(CountingArchive** counting) {
  CountingArchive* made = countArchive(openGameArchive("ta"));
  if (!made) return nullptr;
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
