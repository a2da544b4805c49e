// Every operation of the script engine that allocates, run once for each of its allocations
// (and each of its guarded calls into libxml2) with that one failing, and again with it and
// every later one failing: each run reports the failure as its result, leaves a record that
// is whole enough to use or none at all, and never aborts. The sanitizer build checks that
// no run leaks.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "resources/archive.h"
#include "resources/game_archive.h"
#include "script/containers.h"
#include "script/execution.h"
#include "script/layer_definitions.h"
#include "script/lexer.h"
#include "script/script_context.h"
#include "script/settings.h"
#include "script/text_buffer.h"
#include "script_fixture.h"
#include "support/archive_fixture.h"
#include "support/fault_sweep.h"
#include "support/files.h"

namespace {

const char* kLayers =
    "<LayerList>"
    "<Layer><name>bg</name><priority>0</priority><x>0</x><y>0</y><width>640</width>"
    "<height>480</height></Layer>"
    "<Layer><name>chara</name><isClearUpperLayer>true</isClearUpperLayer>"
    "<updateFromPriority>0</updateFromPriority><priority>5</priority><x>10</x><y>20</y>"
    "<width>30</width><height>40</height></Layer>"
    "<Layer><name>face</name><priority>9</priority><x>1</x><y>2</y><width>3</width>"
    "<height>4</height></Layer>"
    "</LayerList>";

const char* kSettings =
    "<Settings><MenuMessageList><menuMessage type=\"save\">Keep</menuMessage>"
    "<menuMessage type=\"load\">Resume</menuMessage></MenuMessageList>"
    "<SaveInfomation><seveMax>3</seveMax><seveName>%chapter% at %hour%</seveName>"
    "<saveNameAbsence>(none)</saveNameAbsence></SaveInfomation>"
    "<creditMessage>Made here</creditMessage></Settings>";

// A scenario whose stops gather long blocks, read choices and expand texts: the label "top"
// runs to a choice block, "talk" to a message with placeholders.
std::string scenario() {
  std::string text = "#label top\n#variable score=score+1\n#chapter Part %score%\n";
  for (int i = 0; i < 40; ++i) text += "#bg picture" + std::to_string(i) + ".png\n";
  text += "#music theme.ogg\n#title The %chapter%\n!\nLeft,left\nscore>0:Right,right\n";
  for (int i = 0; i < 20; ++i) text += "Choice number " + std::to_string(i) + ",c\n";
  text += "!\n#label talk\n@In %chapter% the score is %score%, said %title%.\n";
  text += "#label left\n@Left.\n#label right\n@Right.\n#label c\n#load second\n";
  return text;
}

void writeGame() {
  writeFile("ta/Layers.xml", kLayers);
  writeFile("ta/Settings.xml", kSettings);
  writeFile("ta/Variables.xml", variablesXml({{"score", "local"}, {"plays", "global"}}));
  writeFile("ta/start", scenario());
  writeFile("ta/second", "#label s\n@Second file.\n#reset\n");
}

std::string trace(FaultSource source, FaultMode mode) {
  return std::string(faultSourceName(source)) + ", " + faultModeName(mode);
}

// What any context must hold, however short memory was while it was made or ran: a block and
// a choice list of pairs, each entry whole.
void expectConsistent(const ScriptContext* context, long nth) {
  ASSERT_NE(context->blockNames, nullptr) << nth;
  EXPECT_EQ(stringListCount(context->blockNames), stringListCount(context->blockArguments)) << nth;
  EXPECT_EQ(stringListCount(context->choiceLabels), stringListCount(context->choiceTexts)) << nth;
  for (int i = 0; i < blockCount(context); ++i) {
    EXPECT_NE(blockCommandName(context, i), nullptr) << nth;
    EXPECT_NE(blockArgument(context, i), nullptr) << nth;
  }
  EXPECT_NE(messageText(context), nullptr) << nth;
}

TEST(ShortMemory, CreateScriptGivesNoContextOrOneThatPlays) {
  writeGame();
  FaultsOff off;
  forEachFault([](FaultSource source, FaultMode mode) {
    SCOPED_TRACE(trace(source, mode));
    ScriptContext* made = nullptr;
    int contexts = 0;
    SweepResult result = sweepFaults(
        source, mode, [&](long) { made = createScript("ta"); },
        [&](long nth, bool failed) {
          if (!failed) {
            EXPECT_NE(made, nullptr) << "no context with memory to spare";
          }
          if (made) {
            ++contexts;
            expectConsistent(made, nth);
            // With memory back the story goes on from wherever the first advance stopped.
            EXPECT_EQ(advance(made), 0) << nth;
            expectConsistent(made, nth);
          }
          destroyScript(made);
          made = nullptr;
        });
    EXPECT_TRUE(result.finished);
    EXPECT_GT(result.failedRuns, 0);
    EXPECT_GT(contexts, 0);
  });
}

TEST(ShortMemory, LayerDefinitionsAreNoneOrAnOrderedPartOfTheDocument) {
  writeGame();
  FaultsOff off;
  ArchivePtr archive(openGameArchive("ta"));
  ASSERT_TRUE(archive);
  const std::vector<std::string> all = {"bg", "chara", "face"};
  forEachFault([&](FaultSource source, FaultMode mode) {
    SCOPED_TRACE(trace(source, mode));
    LayerDefinitions* definitions = nullptr;
    SweepResult result = sweepFaults(
        source, mode, [&](long) { definitions = loadLayerDefinitions(archive.get()); },
        [&](long nth, bool failed) {
          if (definitions) {
            // A layer memory did not suffice for is left out; the rest keep their order and
            // their values.
            size_t next = 0;
            for (int i = 0; i < layerCount(definitions); ++i) {
              std::string name = layerName(definitions, i) ? layerName(definitions, i) : "(null)";
              while (next < all.size() && all[next] != name) ++next;
              ASSERT_LT(next, all.size()) << nth << ": " << name;
              ASSERT_NE(layerValue(definitions, i), nullptr) << nth;
              EXPECT_STREQ(textBufferData(layerValue(definitions, i)), "") << nth;
              if (name == "chara") {
                EXPECT_TRUE(layerIsClearUpperLayer(definitions, i)) << nth;
                EXPECT_EQ(layerUpdateFromPriority(definitions, i), 0) << nth;
                EXPECT_EQ(layerHeight(definitions, i), 40) << nth;
              }
              ++next;
            }
          }
          if (!failed) {
            EXPECT_NE(definitions, nullptr);
            EXPECT_EQ(layerCount(definitions), 3);
          }
          destroyLayerDefinitions(definitions);
          definitions = nullptr;
        });
    EXPECT_TRUE(result.finished);
    EXPECT_GT(result.failedRuns, 0);
  });
}

TEST(ShortMemory, SettingsAreNoneOrEachValueReadOrItsDefault) {
  writeGame();
  FaultsOff off;
  ArchivePtr archive(openGameArchive("ta"));
  ASSERT_TRUE(archive);
  forEachFault([&](FaultSource source, FaultMode mode) {
    SCOPED_TRACE(trace(source, mode));
    Settings* settings = nullptr;
    SweepResult result = sweepFaults(
        source, mode, [&](long) { settings = loadSettings(archive.get()); },
        [&](long nth, bool failed) {
          if (settings) {
            auto either = [&](const char* value, const char* read, const char* fallback) {
              ASSERT_NE(value, nullptr) << nth;
              EXPECT_TRUE(std::string(value) == read || std::string(value) == fallback)
                  << nth << ": " << value;
            };
            either(menuText(settings, 2), "Keep", "SAVE");
            either(menuText(settings, 3), "Resume", "LOAD");
            either(saveNameTemplate(settings), "%chapter% at %hour%",
                   "%year%-%month%-%day% %chapter%");
            either(emptySlotName(settings), "(none)", "-------");
            EXPECT_TRUE(saveSlotCount(settings) == 3 || saveSlotCount(settings) == 5) << nth;
            ASSERT_NE(creditText(settings), nullptr) << nth;
          }
          if (!failed) {
            ASSERT_NE(settings, nullptr);
            EXPECT_STREQ(menuText(settings, 2), "Keep");
            EXPECT_STREQ(creditText(settings), "Made here");
          }
          destroySettings(settings);
          settings = nullptr;
        });
    EXPECT_TRUE(result.finished);
    EXPECT_GT(result.failedRuns, 0);
  });
}

// A fresh context has pools sized for its short first file, so reading the long one grows
// every list and table on the way.
TEST(ShortMemory, ScenarioFileLoadsWholeOrReportsWhatItKept) {
  writeGame();
  writeFile("ta/story", scenario());
  writeFile("ta/start", "@Hello.\n");
  FaultsOff off;
  Pairs whole;
  {
    ScriptPtr script(createScript("ta"));
    ASSERT_TRUE(script);
    ASSERT_EQ(loadScenarioFile(script.get(), "story"), 0);
    whole = statements(script.get());
  }
  ASSERT_GT(whole.size(), 60u);
  forEachFault([&](FaultSource source, FaultMode mode) {
    SCOPED_TRACE(trace(source, mode));
    ScriptPtr script;
    int loaded = -1;
    SweepResult result = sweepFaults(
        source, mode, [&](long) { loaded = loadScenarioFile(script.get(), "story"); },
        [&](long nth, bool failed) {
          expectConsistent(script.get(), nth);
          Pairs now = statements(script.get());
          if (loaded == 1) {
            // Not opened: the file before stays loaded.
            EXPECT_STREQ(script->fileName, "start") << nth;
          } else {
            ASSERT_TRUE(loaded == 0 || loaded == 2) << nth << ": " << loaded;
            EXPECT_STREQ(script->fileName, "story") << nth;
            ASSERT_LE(now.size(), whole.size()) << nth;
            for (size_t i = 0; i < now.size(); ++i) {
              ASSERT_EQ(now[i], whole[i]) << nth << ' ' << i;
            }
            if (loaded == 0) {
              EXPECT_EQ(now.size(), whole.size()) << nth;
            }
          }
          if (!failed) {
            EXPECT_EQ(loaded, 0);
          }
          // Whatever was kept plays.
          script->position = 0;
          EXPECT_EQ(advance(script.get()), 0) << nth;
          script.reset();
        },
        [&] {
          script.reset(createScript("ta"));
          ASSERT_TRUE(script);
        });
    EXPECT_TRUE(result.finished);
    if (source == FaultSource::Allocation) {
      EXPECT_GT(result.failedRuns, 0);
    }
  });
}

// An advance that memory runs short in leaves a block of whole entries and a context that
// the next advance, with memory back, moves on from.
TEST(ShortMemory, AdvanceKeepsAWholeBlockAndGoesOnAfterwards) {
  writeGame();
  FaultsOff off;
  ScriptPtr script;
  for (const char* label : {"top", "talk"}) {
    // A new context each time, whose buffers have not yet grown for this stop.
    auto prepare = [&] {
      script.reset(createScript("ta"));
      ASSERT_TRUE(script);
      ASSERT_EQ(jumpToLabel(script.get(), label), 0);
      setVariable(script.get(), "score", 4);
    };
    prepare();
    ASSERT_EQ(advance(script.get()), 0);
    const Pairs whole = block(script.get());
    const int stop = script->position;
    ASSERT_FALSE(whole.empty());
    forEachFault([&](FaultSource source, FaultMode mode) {
      SCOPED_TRACE(trace(source, mode) + ", from " + label);
      int result = -1;
      SweepResult sweep = sweepFaults(
          source, mode, [&](long) { result = advance(script.get()); },
          [&](long nth, bool failed) {
            EXPECT_EQ(result, 0) << nth;
            expectConsistent(script.get(), nth);
            Pairs now = block(script.get());
            // Entries memory did not suffice for are missing; the others keep their order.
            size_t next = 0;
            for (const auto& entry : now) {
              while (next < whole.size() && whole[next] != entry) ++next;
              ASSERT_LT(next, whole.size()) << nth << ": " << entry.first << ' ' << entry.second;
              ++next;
            }
            if (!failed) {
              EXPECT_EQ(now, whole);
            }
            // Jumps and stops need no memory: the advance stopped where it stops. An
            // assignment whose value found no memory is not made.
            EXPECT_EQ(script->position, stop) << nth;
            int score = variable(script.get(), "score");
            if (std::string(label) == "top") {
              EXPECT_TRUE(score == 5 || (failed && score == 4)) << nth << ": " << score;
            } else {
              EXPECT_EQ(score, 4) << nth;
            }
          },
          prepare);
      EXPECT_TRUE(sweep.finished);
      if (source == FaultSource::Allocation) {
        EXPECT_GT(sweep.failedRuns, 0);
      }
      // With memory back, the same stop gives the whole block again.
      prepare();
      EXPECT_EQ(advance(script.get()), 0);
      EXPECT_EQ(block(script.get()), whole);
    });
  }
}

// The containers under a workload that grows each of them several times: every operation
// either succeeds or reports the failure its table gives, and a failed one leaves the
// contents as they were.
TEST(ShortMemory, ContainersReportEachFailureAndKeepTheirContents) {
  FaultsOff off;
  struct Outcome {
    std::vector<std::string> strings;
    std::vector<std::pair<std::string, int>> entries;
    std::vector<intptr_t> pointers;
    std::string text;
    bool madeAll = false;
  };
  // Runs the workload and records what each container reported holding.
  auto work = [](Outcome* out) {
    StringList* list = createStringList();
    Dictionary* dictionary = createDictionary(10, 4);
    PtrVector* vector = createPtrVector(nullptr);
    TextBuffer* buffer = createTextBuffer();
    out->madeAll = list && dictionary && vector && buffer;
    for (int i = 0; i < 300 && list; ++i) {
      std::string text(static_cast<size_t>(i % 40), static_cast<char>('a' + i % 26));
      int index = stringListAppend(list, text.c_str());
      ASSERT_TRUE(index == -1 || index == static_cast<int>(out->strings.size())) << index;
      if (index >= 0) out->strings.push_back(text);
      ASSERT_EQ(stringListCount(list), static_cast<int>(out->strings.size()));
    }
    for (int i = 0; i < 40 && dictionary; ++i) {
      std::string key = "key" + std::to_string(i);
      DictionaryEntry* entry = dictionaryFind(dictionary, key.c_str(), false);
      if (entry) {
        setEntryNumber(entry, i);
        out->entries.emplace_back(key, i);
      }
    }
    for (int i = 1; i <= 50 && vector; ++i) {
      void* element = reinterpret_cast<void*>(static_cast<intptr_t>(i));
      void* pushed = ptrVectorPush(vector, element);
      ASSERT_TRUE(pushed == nullptr || pushed == element);
      if (pushed) out->pointers.push_back(i);
      ASSERT_EQ(ptrVectorCount(vector), static_cast<int>(out->pointers.size()));
    }
    for (int i = 0; i < 100 && buffer; ++i) {
      std::string before = textBufferData(buffer);
      int result = i % 10 == 9 ? textBufferAppendFormat(buffer, "[%d:%s]", i, "formatted text")
                               : textBufferPutChar(buffer, static_cast<char>('A' + i % 26));
      ASSERT_TRUE(result == 0 || result == 1) << result;
      if (result == 1) {
        ASSERT_EQ(before, textBufferData(buffer));
        ASSERT_EQ(buffer->length, static_cast<int>(before.size()));
      }
    }
    // What the containers hold now must be what they said they took.
    for (int i = 0; list && i < stringListCount(list); ++i) {
      ASSERT_EQ(out->strings[static_cast<size_t>(i)], stringListGet(list, i));
    }
    for (const auto& [key, number] : out->entries) {
      DictionaryEntry* entry = dictionaryFind(dictionary, key.c_str(), true);
      ASSERT_NE(entry, nullptr) << key;
      ASSERT_EQ(entryNumber(entry), number) << key;
    }
    for (int i = 0; vector && i < ptrVectorCount(vector); ++i) {
      ASSERT_EQ(reinterpret_cast<intptr_t>(ptrVectorGet(vector, i)),
                out->pointers[static_cast<size_t>(i)]);
    }
    if (buffer) out->text = textBufferData(buffer);
    destroyStringList(list);
    destroyDictionary(dictionary);
    destroyPtrVector(vector);
    destroyTextBuffer(buffer);
  };
  Outcome whole;
  work(&whole);
  ASSERT_TRUE(whole.madeAll);
  ASSERT_EQ(whole.strings.size(), 300u);
  for (FaultMode mode : {FaultMode::Once, FaultMode::FromThenOn}) {
    SCOPED_TRACE(faultModeName(mode));
    Outcome outcome;
    SweepResult result = sweepFaults(
        FaultSource::Allocation, mode,
        [&](long) {
          outcome = Outcome();
          work(&outcome);
        },
        [&](long nth, bool failed) {
          if (!failed) {
            EXPECT_EQ(outcome.strings, whole.strings);
            EXPECT_EQ(outcome.text, whole.text);
          }
          // A single failure loses at most the one item it struck.
          if (mode == FaultMode::Once && outcome.madeAll) {
            size_t lost = (whole.strings.size() - outcome.strings.size()) +
                          (whole.entries.size() - outcome.entries.size()) +
                          (whole.pointers.size() - outcome.pointers.size());
            EXPECT_LE(lost, 1u) << nth;
          }
        });
    EXPECT_TRUE(result.finished);
    EXPECT_GT(result.failedRuns, 10);
  }
}

}  // namespace
