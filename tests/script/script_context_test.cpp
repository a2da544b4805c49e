#include "script/script_context.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "core/engine_alloc.h"
#include "persistence/global_save.h"
#include "script/layer_definitions.h"
#include "script/settings.h"
#include "script/text_buffer.h"
#include "script_fixture.h"
#include "support/tar_builder.h"

namespace {

std::vector<std::string> names(const StringList* list) {
  std::vector<std::string> out;
  for (int i = 0; i < stringListCount(list); ++i) out.emplace_back(stringListGet(list, i));
  return out;
}

int command(const ScriptContext* context, const char* name) {
  DictionaryEntry* entry = dictionaryFind(context->commands, name, true);
  return entry ? entryNumber(entry) : -1;
}

TEST(ScriptContext, ReadsTheVariableDeclarations) {
  ScriptPtr script = makeScript(
      {{"Variables.xml",
        "<VariableList><variable type=\"local\">a</variable><variable type=\"global\">b"
        "</variable><variable type=\"Local\">c</variable><variable>d</variable>"
        "<variable type=\"local\"/><variable type=\"local\">a</variable></VariableList>"}});
  ASSERT_TRUE(script);
  EXPECT_EQ(names(script->localVariableNames), (std::vector<std::string>{"a", "a"}));
  EXPECT_EQ(names(script->globalVariableNames), (std::vector<std::string>{"b"}));
  EXPECT_EQ(variable(script.get(), "a"), 0);
  EXPECT_EQ(variable(script.get(), "b"), 0);
  EXPECT_EQ(variable(script.get(), "c"), -999999);
  EXPECT_EQ(variable(script.get(), "d"), -999999);
  EXPECT_EQ(script->variables->entryCount, 2);
}

TEST(ScriptContext, FillsTheCommandTableWithLayersLast) {
  ScriptPtr script = makeScript({{"Layers.xml", layersXml({"bg", "music"})}});
  ASSERT_TRUE(script);
  const std::vector<std::pair<const char*, int>> expected = {
      {"variable", 0}, {"ifjamp", 1},   {"jamp", 2},   {"sound", 5},  {"title", 12},
      {"mix", 7},      {"mask", 8},     {"load", 9},   {"reset", 10}, {"textbox", 11},
      {"trans", 13},   {"chapter", 14}, {"*t", 6},     {"*ss", 15},   {"*se", 17},
      {"bg", 3},       {"music", 3},    {"label", -1},
  };
  for (const auto& [name, code] : expected) EXPECT_EQ(command(script.get(), name), code) << name;
  DictionaryEntry* music = dictionaryFind(script->commands, "music", true);
  EXPECT_EQ(entryPointer(music), layerValue(script->layerDefinitions, 1));
}

TEST(ScriptContext, ALayerNamedLikeAKeywordTakesItsPlaceWhenRun) {
  ScriptPtr script =
      makeScript({{"Layers.xml", layersXml({"music"})}, {"start", "#music song\n@x."}});
  ASSERT_TRUE(script);
  EXPECT_EQ(block(script.get()), (Pairs{{"music", "song"}, {"*t", "x"}}));
  EXPECT_EQ(blockCommandCode(script.get(), 0), CommandLayer);
  EXPECT_STREQ(textBufferData(layerValue(script->layerDefinitions, 0)), "song");
  EXPECT_STREQ(textBufferData(script->statusTexts[StatusMusic]), "");
}

TEST(ScriptContext, StartsWithItsDefaults) {
  ScriptPtr script = makeScript({});
  ASSERT_TRUE(script);
  EXPECT_EQ(blockCount(script.get()), 0);  // no "start": the first advance ends at once
  EXPECT_EQ(stringListCount(script->statementNames), 0);
  EXPECT_EQ(script->messageKind, MessageNone);
  EXPECT_STREQ(script->fileName, "");
  TextBoxRect rect = copyTextBoxRect(script.get());
  EXPECT_EQ(std::vector({rect.x, rect.y, rect.width, rect.height}), std::vector({0, 0, 640, 480}));
  EXPECT_EQ(scriptLayerDefinitions(script.get()), script->layerDefinitions);
  EXPECT_EQ(layerCount(scriptLayerDefinitions(script.get())), 1);
  ASSERT_NE(scriptSettings(script.get()), nullptr);
  EXPECT_GT(saveSlotCount(scriptSettings(script.get())), 0);
  for (TextBuffer* status : script->statusTexts) EXPECT_STREQ(textBufferData(status), "");
}

TEST(ScriptContext, NeedsTheArchiveAndItsLayerDocument) {
  EXPECT_EQ(createScript("ta"), nullptr);  // no archive at all
  writeFile("ta/start", "@x.");
  EXPECT_EQ(createScript("ta"), nullptr);  // no Layers.xml
  writeFile("ta/Layers.xml", "<LayerList>");
  EXPECT_EQ(createScript("ta"), nullptr);  // not well-formed
  writeFile("ta/Layers.xml", "<LayerList/>");
  ScriptPtr script(createScript("ta"));
  ASSERT_TRUE(script);
  EXPECT_EQ(layerCount(script->layerDefinitions), 0);
}

TEST(ScriptContext, AppliesTheGlobalSaveBeforeTheFirstAdvance) {
  setGlobalSaveReader(loadGlobalSave);
  writeFile("GlobalSave.xml",
            "<?xml version=\"1.0\"?>\n<GlobalSave><VariableList><variable name=\"plays\">7"
            "</variable><variable name=\"here\">3</variable><variable name=\"gone\">1</variable>"
            "</VariableList></GlobalSave>\n");
  ScriptPtr script = makeScript(
      {{"Variables.xml", variablesXml({{"plays", "global"}, {"here", "local"}})},
       {"start", "#ifjamp plays>6,many\n@Few.\n#label many\n@Played $plays$ times, $here$."}});
  ASSERT_TRUE(script);
  EXPECT_STREQ(messageText(script.get()), "Played 7 times, 3");
  setGlobalSaveReader(nullptr);
}

TEST(ScriptContext, OpensATarArchiveAsWell) {
  writeFile("ta", makeTar({{"Layers.xml", layersXml({"bg"})}, {"start", "#bg b.png\n@Tar."}}));
  ScriptPtr script(createScript("ta"));
  ASSERT_TRUE(script);
  EXPECT_EQ(block(script.get()), (Pairs{{"bg", "b.png"}, {"*t", "Tar"}}));
}

struct Where {
  std::string file;
  int line;
  int column;
  bool operator==(const Where&) const = default;
};

std::ostream& operator<<(std::ostream& out, const Where& where) {
  return out << where.file << ':' << where.line << ':' << where.column;
}

// Block entry i's place; file "none" when it has none.
Where blockPlace(const ScriptContext* context, int i) {
  const char* file = nullptr;
  Where where{"", -1, -1};
  if (blockLocation(context, i, &file, &where.line, &where.column) != 0) {
    EXPECT_EQ(file, nullptr);
    EXPECT_EQ(where.line, 0);
    where.file = "none";
  } else {
    where.file = file;
  }
  return where;
}

// Each entry of the block knows its statement's file, line and column, also across a "load"
// in the same advance; entries that no statement made ("reset", a test's own) have none.
TEST(ScriptContext, EachBlockEntryKnowsTheStatementItCameFrom) {
  ScriptPtr script = makeScript({{"start", "#title T\n  #bg a.png\n#load scene2"},
                                 {"scene2", ";\n#music m.ogg\n@Two.\n#reset"}});
  ASSERT_TRUE(script);
  ASSERT_EQ(block(script.get()),
            (Pairs{{"title", "T"}, {"bg", "a.png"}, {"music", "m.ogg"}, {"*t", "Two"}}));
  const Where expected[] = {
      {"ta/start", 1, 1}, {"ta/start", 2, 3}, {"ta/scene2", 2, 1}, {"ta/scene2", 3, 1}};
  for (int i = 0; i < 4; ++i) EXPECT_EQ(blockPlace(script.get(), i), expected[i]) << i;
  EXPECT_EQ(blockPlace(script.get(), 4), (Where{"none", 0, 0}));
  EXPECT_EQ(blockPlace(script.get(), -1), (Where{"none", 0, 0}));

  appendBlockCommand(script.get(), "bg", "b.png");
  EXPECT_EQ(blockPlace(script.get(), 4), (Where{"none", 0, 0}));
  advance(script.get());  // "reset": the layers, music and sound cleared, then "start" again
  ASSERT_EQ(block(script.get()).size(), 7u);
  for (int i = 0; i < 3; ++i) EXPECT_EQ(blockPlace(script.get(), i), (Where{"none", 0, 0})) << i;
  for (int i = 3; i < 7; ++i) EXPECT_EQ(blockPlace(script.get(), i), expected[i - 3]) << i;
  // An emptied block (the local-save loader empties it itself) has no places left.
  stringListClear(script->blockNames);
  stringListClear(script->blockArguments);
  EXPECT_EQ(blockPlace(script.get(), 3), (Where{"none", 0, 0}));
}

// Short memory anywhere in the making of a context and its first advance may cost entries of
// the block and places, but never gives an entry the place of another.
TEST(ScriptContext, ShortMemoryOnlyLosesPlaces) {
  std::string start;
  for (int i = 0; i < 40; ++i) start += "#title " + std::to_string(i) + "\n";
  writeFile("ta/Layers.xml", layersXml({"bg"}));
  writeFile("ta/start", start + "@End.");
  long before = allocationCount();
  ScriptPtr whole(createScript("ta"));
  long needed = allocationCount() - before;
  ASSERT_TRUE(whole);
  const Pairs entries = block(whole.get());
  ASSERT_EQ(entries.size(), 41u);
  int lost = 0;
  for (long nth = 1; nth <= needed; ++nth) {
    failAllocation(nth);
    ScriptPtr script(createScript("ta"));
    failAllocation(0);
    if (!script) continue;
    Pairs now = block(script.get());
    ASSERT_LE(now.size(), entries.size());
    for (size_t i = 0; i < now.size(); ++i) {
      // An entry whose append failed is missing; the others keep their order.
      int line = now[i].first == "*t" ? 41 : std::stoi(now[i].second) + 1;
      ASSERT_EQ(now[i], entries[line - 1]) << nth;
      Where where = blockPlace(script.get(), static_cast<int>(i));
      if (where.line == 0) {
        // No origin at all, or a statement whose place the lexer had no memory for.
        EXPECT_TRUE(where.file == "none" || where.file == "ta/start") << nth << ' ' << where;
        ++lost;
      } else {
        EXPECT_EQ(where, (Where{"ta/start", line, 1})) << nth << ' ' << i;
      }
    }
  }
  EXPECT_GT(lost, 0);
}

// Every allocation of the creation, failed in turn, gives either no context or a usable one
// (a layer or a document that memory did not suffice for is left out by its reader); the
// sanitizer build checks that nothing leaks on the way out.
TEST(ScriptContext, ShortMemoryGivesNoContextOrAUsableOne) {
  writeFile("ta/Layers.xml", layersXml({"bg", "fg"}));
  writeFile("ta/Variables.xml", variablesXml({{"x", "local"}, {"g", "global"}}));
  writeFile("ta/start", "#bg a\n@Hello $x$.");
  long before = allocationCount();
  destroyScript(createScript("ta"));
  long needed = allocationCount() - before;
  ASSERT_GT(needed, 10);
  int made = 0;
  for (long nth = 1; nth <= needed; ++nth) {
    failAllocation(nth);
    ScriptPtr script(createScript("ta"));
    failAllocation(0);
    if (!script) continue;
    ++made;
    for (int i = 0; i < layerCount(script->layerDefinitions); ++i) {
      EXPECT_EQ(command(script.get(), layerName(script->layerDefinitions, i)), CommandLayer);
    }
    EXPECT_EQ(command(script.get(), "*se"), CommandSelectEnd);
    EXPECT_EQ(blockCount(script.get()), static_cast<int>(block(script.get()).size()));
  }
  EXPECT_GT(made, 0);
}

}  // namespace
