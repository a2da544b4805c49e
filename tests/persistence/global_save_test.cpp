/*
 * Writes the global variables to GlobalSave.xml and reads them back, comparing whole files byte
 * for byte and single values after a load. Each test builds a small context by hand, runs
 * saveGlobalSave or loadGlobalSave on it, then looks at the file or at the dictionary. The file is
 * the only thing passed between a save and a load. Its name is fixed and relative, so the tests
 * share it through the working directory, and those that expect a missing or exact file depend on
 * what is there.
 */
#include "persistence/global_save.h"

#include <gtest/gtest.h>

#include <initializer_list>
#include <string>

#include "persistence/save_file.h"
#include "script/containers.h"
#include "script/script_context.h"
#include "support/diagnostic_log.h"
#include "support/files.h"

namespace {

const char* const kDeclaration = "<?xml version=\"1.0\"?>\n";

// A context with only what the global save touches: the variables and the global names.
// Every name given is declared (it gets an entry); the global ones are also listed.
class Variables {
 public:
  // The containers must exist before the first declare, which fills them. Names keep the order
  // given here, and the global save writes its variables in that order. The rest of the context
  // stays zeroed by context_{}.
  Variables(std::initializer_list<const char*> globals, std::initializer_list<const char*> locals)
      : context_{} {
    context_.variables = createDictionary(100, 100);
    context_.globalVariableNames = createStringList();
    context_.localVariableNames = createStringList();
    for (const char* name : globals) declare(context_.globalVariableNames, name);
    for (const char* name : locals) declare(context_.localVariableNames, name);
  }
  // Frees the containers made in the constructor, so the pointer from context() is good only while
  // this object lives.
  ~Variables() {
    destroyDictionary(context_.variables);
    destroyStringList(context_.globalVariableNames);
    destroyStringList(context_.localVariableNames);
  }

  ScriptContext* context() { return &context_; }
  void set(const char* name, int value) { setEntryNumber(entry(name), value); }
  int get(const char* name) { return entryNumber(entry(name)); }
  // The true asks for a lookup that adds nothing: an undeclared name gives a null pointer. So set
  // and get are for declared names only.
  DictionaryEntry* entry(const char* name) {
    return dictionaryFind(context_.variables, name, true);
  }

 private:
  // Passing false makes dictionaryFind create the entry, which is why a declared variable is
  // already there with the value 0 before any set.
  void declare(StringList* list, const char* name) {
    EXPECT_GE(stringListAppend(list, name), 0);
    EXPECT_NE(dictionaryFind(context_.variables, name, false), nullptr);
  }

  ScriptContext context_;
};

}  // namespace

TEST(GlobalSave, WritesTheExactBytes) {
  Variables variables({"plays", "best&worst", "\xe7\x82\xb9", "zero"}, {"scene"});
  variables.set("plays", 12);
  // The lowest int is written as a subtraction because 2147483648 does not fit an int, so it
  // cannot be negated as one.
  variables.set("best&worst", -2147483647 - 1);
  variables.set("\xe7\x82\xb9", 7);
  variables.set("scene", 99);  // local: never in this file
  EXPECT_EQ(saveGlobalSave(variables.context()), 0);
  // Variables come in declaration order. The ampersand is escaped inside the attribute, and the
  // three UTF-8 bytes e7 82 b9 become the one reference &#x70B9;. The name zero was never set and
  // is still written, as 0.
  EXPECT_EQ(readFile("GlobalSave.xml"),
            std::string(kDeclaration) +
                "<GlobalSave><VariableList>"
                "<variable name=\"plays\">12</variable>"
                "<variable name=\"best&amp;worst\">-2147483648</variable>"
                "<variable name=\"&#x70B9;\">7</variable>"
                "<variable name=\"zero\">0</variable>"
                "</VariableList></GlobalSave>\n");
}

TEST(GlobalSave, NoGlobalsGiveAnEmptyVariableList) {
  Variables variables({}, {"scene"});
  EXPECT_EQ(saveGlobalSave(variables.context()), 0);
  EXPECT_EQ(readFile("GlobalSave.xml"),
            std::string(kDeclaration) + "<GlobalSave><VariableList/></GlobalSave>\n");
}

TEST(GlobalSave, ListedNameWithoutAnEntryIsSkipped) {
  Variables variables({"plays"}, {});
  // Appending to the list directly goes round declare, so ghost is listed as global but has no
  // dictionary entry.
  ASSERT_GE(stringListAppend(variables.context()->globalVariableNames, "ghost"), 0);
  variables.set("plays", 1);
  EXPECT_EQ(saveGlobalSave(variables.context()), 0);
  EXPECT_EQ(readFile("GlobalSave.xml"),
            std::string(kDeclaration) +
                "<GlobalSave><VariableList><variable name=\"plays\">1</variable>"
                "</VariableList></GlobalSave>\n");
}

TEST(GlobalSave, NegativeValueRoundTrips) {
  Variables writer({"mood"}, {});
  writer.set("mood", -3);
  EXPECT_EQ(saveGlobalSave(writer.context()), 0);
  EXPECT_NE(readFile("GlobalSave.xml").find(">-3</variable>"), std::string::npos);
  // A second context starts at 0, so the -3 can only have come from the file.
  Variables reader({"mood"}, {});
  EXPECT_EQ(loadGlobalSave(reader.context()), 0);
  EXPECT_EQ(reader.get("mood"), -3);
}

TEST(GlobalSave, ReadsDeclaredNamesOnlyAndSkipsIncompleteElements) {
  writeFile("GlobalSave.xml",
            "<?xml version=\"1.0\"?>\n<GlobalSave><VariableList>"
            "<variable name=\"empty\"></variable>"
            "<variable name=\"blank\"/>"
            "<variable>5</variable>"
            "<variable name=\"gone\">8</variable>"
            "<variable name=\"scene\">4</variable>"
            "<variable name=\"padded\">  +12 apples</variable>"
            "<variable name=\"words\">many</variable>"
            "<variable name=\"huge\">99999999999</variable>"
            "<other name=\"plays\">1</other>"
            "</VariableList></GlobalSave>\n");
  Variables variables({"empty", "blank", "padded", "words", "huge", "plays"}, {"scene"});
  // Starting at 6 tells a value that was kept (6) from one that was read as 0.
  for (const char* name : {"empty", "blank", "words", "plays"}) variables.set(name, 6);
  EXPECT_EQ(loadGlobalSave(variables.context()), 0);
  EXPECT_EQ(variables.get("empty"), 6);  // no text: kept
  EXPECT_EQ(variables.get("blank"), 6);
  EXPECT_EQ(variables.get("scene"), 4);  // a local named in the file takes its value too
  // Leading spaces and a plus sign are accepted and reading stops at the first character after the
  // digits: "  +12 apples" gives 12.
  EXPECT_EQ(variables.get("padded"), 12);
  EXPECT_EQ(variables.get("words"), 0);  // no digits read as 0
  // 99999999999 is beyond an int and is held at the largest one.
  EXPECT_EQ(variables.get("huge"), 2147483647);
  // The name matches, but the element is called other, so its 1 is not taken.
  EXPECT_EQ(variables.get("plays"), 6);
  EXPECT_EQ(variables.entry("gone"), nullptr);  // reading never declares

  // The rewrite goes by the list of global names, not by what the old file held.
  EXPECT_EQ(saveGlobalSave(variables.context()), 0);
  std::string written = readFile("GlobalSave.xml");
  EXPECT_EQ(written.find("gone"), std::string::npos);  // dropped at the next write
  EXPECT_EQ(written.find("scene"), std::string::npos);
}

TEST(GlobalSave, MissingOrBrokenFileChangesNothing) {
  Variables variables({"plays"}, {});
  variables.set("plays", 3);
  EXPECT_EQ(loadGlobalSave(variables.context()), 1);
  writeFile("GlobalSave.xml", "<GlobalSave><VariableList><variable name=\"plays\">9</variable>");
  EXPECT_EQ(loadGlobalSave(variables.context()), 1);
  EXPECT_EQ(variables.get("plays"), 3);
  writeFile("GlobalSave.xml",
            "<Other><VariableList><variable name=\"plays\">9</variable>"
            "</VariableList></Other>");
  // A well-formed file with another root counts as read (0), unlike the missing and the cut-off
  // file (1), yet none of its variables are taken.
  EXPECT_EQ(loadGlobalSave(variables.context()), 0);
  EXPECT_EQ(variables.get("plays"), 3);
}

TEST(GlobalSave, FailedWriteLeavesThePreviousFileByteForByte) {
  Variables variables({"plays"}, {});
  variables.set("plays", 1);
  EXPECT_EQ(saveGlobalSave(variables.context()), 0);
  const std::string previous = readFile("GlobalSave.xml");
  variables.set("plays", 2);
  failSaveFileStep(SaveStepWrite);
  // The save reports 0 even when its write is made to fail, so the log line is the sign of the
  // failure.
  std::string logged = logWrittenDuring(true, [&] {
    EXPECT_EQ(saveGlobalSave(variables.context()), 0);  // the result is not examined
  });
  failSaveFileStep(SaveStepNone);
  EXPECT_EQ(logged,
            "tirnel: GlobalSave.xml: error P701: the save could not be written: Input/output "
            "error\n");
  EXPECT_EQ(readFile("GlobalSave.xml"), previous);
  // Memory holds 2 by now; getting 1 back shows that the earlier file still loads.
  EXPECT_EQ(loadGlobalSave(variables.context()), 0);
  EXPECT_EQ(variables.get("plays"), 1);
}
