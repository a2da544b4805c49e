// The save writers and loaders with each of their allocations and guarded libxml2 calls
// failing in turn, once and from then on: a writer leaves either the previous file byte for
// byte or the whole new one, and a loader either restores the save (as much of it as memory
// allowed) or reports that it read nothing and changes nothing. The sanitizer build checks
// that no run leaks.
#include <gtest/gtest.h>

#include <string>

#include "core/local_time.h"
#include "persistence/global_save.h"
#include "persistence/local_save.h"
#include "script/layer_definitions.h"
#include "script/lexer.h"
#include "script/script_fixture.h"
#include "script/text_buffer.h"
#include "support/fault_sweep.h"
#include "support/files.h"

namespace {

LocalTime fixedDate() { return {2026, 3, 7, 9, 5, 1}; }

std::string trace(FaultSource source, FaultMode mode) {
  return std::string(faultSourceName(source)) + ", " + faultModeName(mode);
}

class SaveShortMemory : public ::testing::Test {
 protected:
  void SetUp() override {
    setLocalTimeSource(fixedDate);
    script = makeScript(
        {{"Layers.xml", layersXml({"bg", "chara"})},
         {"Variables.xml",
          variablesXml(
              {{"hp", "local"}, {"gold", "local"}, {"plays", "global"}, {"best", "global"}})},
         {"start", "@One.\n!\nGo,there\nStay,here\n!\n"},
         {"scene2", "@Two.\n@Three.\n"}});
    ASSERT_TRUE(script);
  }
  void TearDown() override { setLocalTimeSource(nullptr); }

  // A state that touches every section of both saves.
  void fill(int hp) {
    setVariable(script.get(), "hp", hp);
    setVariable(script.get(), "gold", -3);
    setVariable(script.get(), "plays", hp + 1);
    setVariable(script.get(), "best", hp + 2);
    textBufferSet(layerValue(script->layerDefinitions, 0), "room.png");
    textBufferSet(layerValue(script->layerDefinitions, 1), "face.png");
    textBufferSet(script->statusTexts[StatusMusic], "theme.ogg");
    textBufferSet(script->statusTexts[StatusTitle], "Cape & Sea");
    textBufferSet(script->chapterName, "Chapter");
    script->textBoxRect = {20, 330, 600, 140};
  }

  ScriptPtr script;
  FaultsOff off;
};

// The local save as it is written when no memory is left for the save name: the element is
// left out, and the section before it ends the document.
std::string withoutName(const std::string& save) {
  size_t start = save.find("\n\t<saveName>");
  if (start == std::string::npos) return save;
  size_t end = save.find("</saveName>\n", start);
  return save.substr(0, start) + save.substr(end + std::string("</saveName>\n").size());
}

// Each writer, with two different states, so the file a failure keeps is told from the one a
// success writes. The slot's writer says which it was; the global save, written at the end of
// a play where no one is there to be told, always gives 0.
TEST_F(SaveShortMemory, AWriterKeepsThePreviousFileOrWritesTheWholeNewOne) {
  struct Writer {
    const char* file;
    int (*save)(ScriptContext*);
    bool reports;
  };
  const Writer writers[] = {
      {"LocalSave02.xml", [](ScriptContext* context) { return saveLocalSave(context, 2); }, true},
      {"GlobalSave.xml", saveGlobalSave, false},
  };
  for (const Writer& writer : writers) {
    fill(1);
    ASSERT_EQ(writer.save(script.get()), 0);
    const std::string previous = readFile(writer.file);
    fill(2);
    ASSERT_EQ(writer.save(script.get()), 0);
    const std::string next = readFile(writer.file);
    ASSERT_NE(previous, next);
    forEachFault([&](FaultSource source, FaultMode mode) {
      SCOPED_TRACE(trace(source, mode) + ", " + writer.file);
      int result = -1;
      SweepResult sweep = sweepFaults(
          source, mode, [&](long) { result = writer.save(script.get()); },
          [&](long nth, bool failed) {
            const std::string now = readFile(writer.file);
            EXPECT_EQ(result, writer.reports && now == previous ? 1 : 0) << nth;
            EXPECT_TRUE(now == previous || now == next || now == withoutName(next)) << nth << ":\n"
                                                                                    << now;
            if (!failed) {
              EXPECT_EQ(now, next);
            }
          },
          [&] {
            fill(1);
            ASSERT_EQ(writer.save(script.get()), 0);
            fill(2);
          });
      EXPECT_TRUE(sweep.finished);
      EXPECT_GT(sweep.failedRuns, 0);
    });
  }
}

// What a load is seen to have done: the variables and the command block it left.
struct Seen {
  int hp, gold, plays;
  Pairs block;
  std::string message;
  bool operator==(const Seen&) const = default;
};

Seen seen(const ScriptContext* context) {
  return {variable(context, "hp"), variable(context, "gold"), variable(context, "plays"),
          block(context), messageText(context)};
}

// True when every pair of part appears in whole, in the same order.
bool orderedPartOf(const Pairs& part, const Pairs& whole) {
  size_t next = 0;
  for (const auto& entry : part) {
    while (next < whole.size() && whole[next] != entry) ++next;
    if (next == whole.size()) return false;
    ++next;
  }
  return true;
}

TEST_F(SaveShortMemory, ALoaderRestoresWhatMemoryAllowsOrChangesNothing) {
  fill(7);
  script->messageKind = MessageSelect;
  ASSERT_EQ(saveLocalSave(script.get(), 0), 0);
  ASSERT_EQ(saveGlobalSave(script.get()), 0);
  auto reset = [&] {
    ASSERT_EQ(loadScenarioFile(script.get(), "start"), 0);
    ASSERT_EQ(advance(script.get()), 0);
    setVariable(script.get(), "hp", 0);
    setVariable(script.get(), "gold", 0);
    setVariable(script.get(), "plays", 0);
  };
  struct Loader {
    const char* name;
    int (*load)(ScriptContext*);
  };
  const Loader loaders[] = {
      {"local", [](ScriptContext* context) { return loadLocalSave(context, 0); }},
      {"global", loadGlobalSave},
  };
  for (const Loader& loader : loaders) {
    reset();
    const Seen before = seen(script.get());
    ASSERT_EQ(loader.load(script.get()), 0);
    const Seen whole = seen(script.get());
    ASSERT_NE(before, whole);
    forEachFault([&](FaultSource source, FaultMode mode) {
      SCOPED_TRACE(trace(source, mode) + ", " + loader.name);
      int result = -1;
      SweepResult sweep = sweepFaults(
          source, mode, [&](long) { result = loader.load(script.get()); },
          [&](long nth, bool failed) {
            Seen now = seen(script.get());
            if (result == 1) {
              EXPECT_EQ(now, before) << nth << ": a load that read nothing changed the context";
            } else {
              ASSERT_EQ(result, 0) << nth;
              // A value that is restored is the saved one.
              EXPECT_TRUE(now.hp == whole.hp || now.hp == before.hp) << nth;
              EXPECT_TRUE(now.plays == whole.plays || now.plays == before.plays) << nth;
              EXPECT_TRUE(orderedPartOf(now.block, whole.block)) << nth;
            }
            if (!failed) {
              EXPECT_EQ(now, whole);
            }
            EXPECT_EQ(stringListCount(script->choiceLabels), stringListCount(script->choiceTexts))
                << nth;
          },
          reset);
      EXPECT_TRUE(sweep.finished);
      EXPECT_GT(sweep.failedRuns, 0);
    });
  }
}

TEST_F(SaveShortMemory, TheSlotListShowsTheSaveNameOrTheEmptySlotText) {
  fill(3);
  ASSERT_EQ(saveLocalSave(script.get(), 1), 0);
  TextBuffer* name = createTextBuffer();
  ASSERT_NE(name, nullptr);
  forEachFault([&](FaultSource source, FaultMode mode) {
    SCOPED_TRACE(trace(source, mode));
    int result = -1;
    SweepResult sweep = sweepFaults(
        source, mode, [&](long) { result = readSaveName(script.get(), name, 1); },
        [&](long nth, bool failed) {
          EXPECT_EQ(result, 0) << nth;
          std::string shown = textBufferData(name);
          // The buffer may also keep what it held when even the empty-slot text found no room.
          EXPECT_TRUE(shown == "2026-03-07 Chapter" || shown == "-------" || shown == "") << nth;
          if (!failed) {
            EXPECT_EQ(shown, "2026-03-07 Chapter");
          }
        },
        [&] { destroyTextBuffer(name), name = createTextBuffer(); });
    EXPECT_TRUE(sweep.finished);
  });
  destroyTextBuffer(name);
}

}  // namespace
