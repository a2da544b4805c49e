/*
 * Checks that a game's state survives being written to a numbered slot file and read back, and
 * that damaged, odd or oversized files are handled without harm to the running game. A context
 * from makeScript is filled by hand or by advancing, saveLocalSave writes the slot's file in the
 * working directory, and the result is compared as bytes or loaded and compared field by field,
 * down to the command block. Other tests write the file themselves to reach shapes the writer does
 * not produce. The clock and the failing save step are settings outside the context, so whatever
 * changes them has to put them back.
 */
#include "persistence/local_save.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/local_time.h"
#include "persistence/save_caps.h"
#include "persistence/save_file.h"
#include "resources/xml_query.h"
#include "script/layer_definitions.h"
#include "script/script_fixture.h"
#include "script/text_buffer.h"
#include "support/diagnostic_log.h"
#include "support/files.h"

namespace {

// The stored save name begins with the day, so files can be compared byte for byte only while the
// clock stands still. The expected names hold no hour or minute.
LocalTime fixedDate() { return {2026, 3, 7, 9, 5, 1}; }

// The time source is set and cleared around each test of the fixture, so the fixed clock does not
// leak into other suites run in the same process.
class LocalSaveTest : public ::testing::Test {
 protected:
  void SetUp() override { setLocalTimeSource(fixedDate); }
  void TearDown() override { setLocalTimeSource(nullptr); }

  // A game of two layers (bg, chara), two local variables and a global one, whose "start"
  // and "scene2" files are given.
  ScriptPtr game(const std::string& start, const std::string& scene2 = "@Two.\n") {
    // The returned context has already read the first statement of "start": with "@One." its
    // message is "One" and its position 1. Tests that load a file without a message or position
    // expect exactly these two values to be left.
    return makeScript(
        {{"Layers.xml", layersXml({"bg", "chara"})},
         {"Variables.xml", variablesXml({{"hp", "local"}, {"gold", "local"}, {"plays", "global"}})},
         {"start", start},
         {"scene2", scene2}});
  }

  // Every field a save holds, set to a value of its own.
  void fillEverything(ScriptContext* context) {
    // The fields are set directly, not by running statements, so the command block and the choice
    // lists stay as they were. What a later load puts in the block therefore comes from the file.
    setVariable(context, "hp", 12);
    setVariable(context, "gold", -3);
    setVariable(context, "plays", 40);  // global: never in a local save
    textBufferSet(layerValue(context->layerDefinitions, 0), "room.png");
    // An empty layer still gets its element in the file, but gives no command when it is loaded.
    textBufferSet(layerValue(context->layerDefinitions, 1), "");
    std::snprintf(context->fileName, sizeof context->fileName, "scene2");
    // Saving does not compare this with the length of "scene2", which has one statement by
    // default. Tests that load the position back give the file five statements, so that index 4
    // exists.
    context->position = 4;
    textBufferSet(context->statusTexts[StatusMask], "on");
    textBufferSet(context->statusTexts[StatusTrans], "off");
    // Two bytes that form one UTF-8 character, which the file must hold as the single reference
    // &#xE8;, not as two.
    textBufferSet(context->statusTexts[StatusMusic], "th\xc3\xa8me.ogg");
    textBufferSet(context->statusTexts[StatusTitle], "Cape & <Sea>");
    textBufferSet(context->chapterName, "\xe7\xac\xac\xe4\xb8\x80\xe7\xab\xa0");
    context->textBoxRect = {20, 330, 600, 140};
    // Quotes and a newline are legal inside element text, so the writer leaves both as they are,
    // while & and < in the title have to be escaped.
    textBufferSet(context->message, "Hello \"you\"\nthere");
    context->messageKind = MessageSentence;
  }
};

// What fillEverything must look like in the file up to the message list, including the blank line
// after each section. The global variable "plays" is absent although it was set to 40. Any change
// to the writer's layout or order has to be made here too.
const char* const kHead =
    "<?xml version=\"1.0\"?>\n"
    "<LocalSave>\n"
    "\t<VariableList>\n"
    "\t\t<variable name=\"hp\">12</variable>\n"
    "\t\t<variable name=\"gold\">-3</variable>\n"
    "\t</VariableList>\n"
    "\n"
    "\t<LayerList>\n"
    "\t\t<layer name=\"bg\">room.png</layer>\n"
    "\t\t<layer name=\"chara\"></layer>\n"
    "\t</LayerList>\n"
    "\n"
    "\t<TextDatas>\n"
    "\t\t<nowFileName>scene2</nowFileName>\n"
    "\t\t<nowSeekNum>4</nowSeekNum>\n"
    "\t\t<maskStatus>on</maskStatus>\n"
    "\t\t<transStatus>off</transStatus>\n"
    "\t\t<musicFileName>th&#xE8;me.ogg</musicFileName>\n"
    "\t\t<titleName>Cape &amp; &lt;Sea&gt;</titleName>\n"
    "\t\t<chapterName>&#x7B2C;&#x4E00;&#x7AE0;</chapterName>\n"
    "\t</TextDatas>\n"
    "\n"
    "\t<TextBoxRect>\n"
    "\t\t<x>20</x>\n"
    "\t\t<y>330</y>\n"
    "\t\t<width>600</width>\n"
    "\t\t<height>140</height>\n"
    "\t</TextBoxRect>\n"
    "\n";

// The save name is the day, a space and the chapter name. It follows the message list, so a reader
// that wants just the name still has to pass everything before it.
const char* const kTail =
    "\t<saveName>2026-03-07 &#x7B2C;&#x4E00;&#x7AE0;</saveName>\n"
    "</LocalSave>\n";

// The same slot is written three times with the same state but for the message, so a difference in
// the head or tail would show that one kind of message disturbs the other sections.
TEST_F(LocalSaveTest, WritesTheExactBytesForEachKindOfMessage) {
  ScriptPtr context = game("@One.\n");
  ASSERT_NE(context, nullptr);
  fillEverything(context.get());
  ASSERT_EQ(saveLocalSave(context.get(), 7), 0);
  EXPECT_EQ(readFile("LocalSave07.xml"), std::string(kHead) +
                                             "\t<MessageList type=\"sentence\">\n"
                                             "\t\t<message>Hello \"you\"\nthere</message>\n"
                                             "\t</MessageList>\n"
                                             "\n" +
                                             kTail);

  // Labels and texts are two parallel lists: entry i of one belongs to entry i of the other, so
  // they must grow together. The second choice has an empty text and must still be written as an
  // element with its label.
  ASSERT_GE(stringListAppend(context->choiceLabels, "yes_label"), 0);
  ASSERT_GE(stringListAppend(context->choiceTexts, "Yes, please"), 0);
  ASSERT_GE(stringListAppend(context->choiceLabels, "no"), 0);
  ASSERT_GE(stringListAppend(context->choiceTexts, ""), 0);
  // The message text set earlier is still there. The kind alone decides that the choices are
  // written in its place.
  context->messageKind = MessageSelect;
  ASSERT_EQ(saveLocalSave(context.get(), 7), 0);
  EXPECT_EQ(readFile("LocalSave07.xml"),
            std::string(kHead) +
                "\t<MessageList type=\"select\">\n"
                "\t\t<message label=\"yes_label\">Yes, please</message>\n"
                "\t\t<message label=\"no\"></message>\n"
                "\t</MessageList>\n"
                "\n" +
                kTail);

  // Both the sentence and the choices are still filled in, yet with this kind the whole
  // MessageList section is left out and the tail follows the head directly.
  context->messageKind = MessageNone;
  ASSERT_EQ(saveLocalSave(context.get(), 7), 0);
  EXPECT_EQ(readFile("LocalSave07.xml"), std::string(kHead) + kTail);
}

TEST_F(LocalSaveTest, SlotsNameTheirFilesWithTwoDigitsAtLeast) {
  ScriptPtr context = game("@One.\n");
  ASSERT_NE(context, nullptr);
  // Two digits are a minimum, not a limit: 0 gives "00", 7 gives "07" and 100 keeps its three
  // digits.
  for (int slot : {0, 7, 100}) ASSERT_EQ(saveLocalSave(context.get(), slot), 0);
  for (const char* name : {"LocalSave00.xml", "LocalSave07.xml", "LocalSave100.xml"}) {
    EXPECT_FALSE(readFile(name).empty()) << name;
  }
}

TEST_F(LocalSaveTest, AFailedSaveIsLoggedUnderTheSlotsFileName) {
  ScriptPtr context = game("@One.\n");
  ASSERT_NE(context, nullptr);
  // The failure stays switched on until it is set to SaveStepNone, so the reset must come before
  // anything else saves, or that save would fail as well.
  failSaveFileStep(SaveStepWrite);
  std::string logged = logWrittenDuring(true, [&] { (void)saveLocalSave(context.get(), 7); });
  failSaveFileStep(SaveStepNone);
  EXPECT_EQ(logged,
            "tirnel: LocalSave07.xml: error P701: the save could not be written: Input/output "
            "error\n");
}

// Choices brought back by a save come from no statement the engine can point at: a chosen one
// whose label is missing is named without the place of the choices read before.
TEST_F(LocalSaveTest, RestoredChoicesHaveNoPlace) {
  ScriptPtr context = game("@One.\n!\nGo,nowhere\n!\n");
  ASSERT_NE(context, nullptr);
  ASSERT_EQ(saveLocalSave(context.get(), 1), 0);  // a sentence
  // The context starts on the sentence "One", so this one advance reads the block between the "!"
  // lines and leaves one choice, with text "Go" and label "nowhere".
  advance(context.get());
  ASSERT_EQ(choiceCount(context.get()), 1);
  ASSERT_EQ(saveLocalSave(context.get(), 2), 0);  // the choices
  // Loading and choosing are captured together, so the comparison below also proves that the load
  // itself logs nothing.
  std::string logged = logWrittenDuring(true, [&] {
    ASSERT_EQ(loadLocalSave(context.get(), 2), 0);
    EXPECT_EQ(selectChoice(context.get(), 0), 1);
  });
  // The log line goes straight from the program's name to "error". A place, if one were known,
  // would stand between them, as the file name does for a failed save.
  EXPECT_EQ(logged, "tirnel: error L301: label \"nowhere\" is not defined in ta/start\n");
}

TEST_F(LocalSaveTest, NoVariablesGiveAnEmptyList) {
  // Neither variables nor layers are declared here. The list's opening and closing lines must
  // still be written, with nothing between them.
  ScriptPtr context = makeScript({{"start", "@One.\n"}});
  ASSERT_NE(context, nullptr);
  ASSERT_EQ(saveLocalSave(context.get(), 1), 0);
  const std::string saved = readFile("LocalSave01.xml");
  EXPECT_NE(saved.find("<LocalSave>\n\t<VariableList>\n\t</VariableList>\n\n\t<LayerList>\n"),
            std::string::npos)
      << saved;
}

TEST_F(LocalSaveTest, ReadSaveNameGivesTheStoredNameOrTheEmptySlotText) {
  ScriptPtr context = game("@One.\n");
  ASSERT_NE(context, nullptr);
  TextBuffer* name = createTextBuffer();
  // The result is 0 for a missing file as well, so a caller tells an empty slot by the text and
  // not by the status.
  ASSERT_EQ(readSaveName(context.get(), name, 3), 0);
  EXPECT_STREQ(textBufferData(name), "-------");
  ASSERT_EQ(saveLocalSave(context.get(), 3), 0);
  ASSERT_EQ(readSaveName(context.get(), name, 3), 0);
  // The chapter has no name yet, so the name ends in the space that separates it from the day.
  EXPECT_STREQ(textBufferData(name), "2026-03-07 ");
  writeFile("LocalSave04.xml", "<LocalSave><saveName></saveName></LocalSave>");
  writeFile("LocalSave05.xml", "<LocalSave><saveName>cut");
  // The buffer still holds the name read from slot 3, so the dashes for slot 4 also show that an
  // old name is replaced. Slot 5 breaks off after its name has begun, and the part already read
  // must not be shown.
  for (int slot : {4, 5}) {
    ASSERT_EQ(readSaveName(context.get(), name, slot), 0);
    EXPECT_STREQ(textBufferData(name), "-------") << slot;
  }
  destroyTextBuffer(name);
}

// The name as reading the whole document gives it: the first /LocalSave/saveName's nodeText.
std::string nameFromTree(const char* path) {
  XmlQuery* query = xmlQueryOpenFile(path);
  if (!query) return "<empty>";
  const char* text = nullptr;
  // Both checks are needed: the select can succeed and find nothing, and then there is no item 0
  // to ask for.
  if (xmlQuerySelect(query, "/LocalSave/saveName") == 0 && xmlQueryCount(query) > 0) {
    text = nodeText(xmlQueryItem(query, 0));
  }
  // The text is copied before the query is closed, since it may belong to the document. An element
  // without a text child gives a null text and counts as empty, like a missing element.
  std::string name = text ? text : "<empty>";
  xmlQueryClose(query);
  return name;
}

// The slot lists stream each save for its name, and must show exactly what the whole document
// gives: the first saveName of the root in no namespace, its first text child, and the empty
// slot for a file that is not well-formed to its end, even after the name.
TEST_F(LocalSaveTest, AStreamedSaveNameIsTheOneTheWholeDocumentGives) {
  struct Case {
    std::string file;
    // The long case points into longName, which therefore has to be declared before the table and
    // outlive it.
    const char* name;  // "<empty>" for the empty-slot text
  };
  const std::string longName(100000, 'n');
  // The expected names follow from how a document tree splits text. A comment or a declared entity
  // ends a text node, so "a<!--c-->b" gives "a" and "x&e;y" gives "x", while predefined entities
  // and character references merge into it. CDATA is a node of another kind and is passed over. An
  // empty first saveName hides the second, and anything malformed after the name still makes the
  // slot empty.
  const Case cases[] = {
      {"<LocalSave><saveName>a</saveName><saveName>b</saveName></LocalSave>", "a"},
      {"<LocalSave><x><saveName>deep</saveName></x><saveName>top</saveName></LocalSave>", "top"},
      {"<Other><saveName>x</saveName></Other>", "<empty>"},
      {"<LocalSave xmlns='urn:a'><saveName>ns</saveName></LocalSave>", "<empty>"},
      {"<LocalSave><saveName xmlns='urn:a'>ns</saveName><saveName>plain</saveName></LocalSave>",
       "plain"},
      {"<p:LocalSave xmlns:p='urn:p'><saveName>x</saveName></p:LocalSave>", "<empty>"},
      {"<LocalSave><p:saveName xmlns:p='urn:p'>x</p:saveName></LocalSave>", "<empty>"},
      {"<LocalSave><saveName><b>in</b>after</saveName></LocalSave>", "after"},
      {"<LocalSave><saveName>a<!--c-->b</saveName></LocalSave>", "a"},
      {"<LocalSave><saveName><![CDATA[cd]]>t</saveName></LocalSave>", "t"},
      {"<LocalSave><saveName>a&amp;b&#65;&lt;</saveName></LocalSave>", "a&bA<"},
      {"<!DOCTYPE LocalSave [<!ENTITY e 'ent'>]><LocalSave><saveName>x&e;y</saveName>"
       "</LocalSave>",
       "x"},
      {"<!DOCTYPE LocalSave [<!ENTITY e 'ent'>]><LocalSave><saveName>&e;y</saveName>"
       "</LocalSave>",
       "y"},
      {"<LocalSave><saveName/><saveName>second</saveName></LocalSave>", "<empty>"},
      {"<LocalSave><saveName>  </saveName></LocalSave>", "  "},
      {"<?xml version='1.0' encoding='ISO-8859-1'?><LocalSave><saveName>\xe9</saveName>"
       "</LocalSave>",
       "\xc3\xa9"},
      {"<LocalSave><saveName>n</saveName></LocalSave>\n<!-- after -->\n", "n"},
      {"<LocalSave><saveName>n</saveName></LocalSave><extra/>", "<empty>"},
      {"<LocalSave><saveName>n</saveName><a></b></LocalSave>", "<empty>"},
      {"<LocalSave><saveName>n</saveName>", "<empty>"},
      {"<LocalSave><saveName>\xff</saveName></LocalSave>", "<empty>"},
      {"", "<empty>"},
      {"<LocalSave><saveName>" + longName + "</saveName></LocalSave>", longName.c_str()},
  };
  ScriptPtr context = game("@One.\n");
  ASSERT_NE(context, nullptr);
  TextBuffer* name = createTextBuffer();
  for (const Case& c : cases) {
    writeFile("LocalSave07.xml", c.file);
    ASSERT_EQ(readSaveName(context.get(), name, 7), 0);
    std::string shown = textBufferData(name);
    // The dashes are turned into the marker that nameFromTree uses, so one string can be compared
    // with both the table and the tree.
    if (shown == "-------") shown = "<empty>";
    EXPECT_EQ(shown, c.name) << c.file.substr(0, 100);
    // The comparison with the tree guards the table itself: a wrong expectation above fails here
    // or on the line before, whichever side is mistaken.
    EXPECT_EQ(shown, nameFromTree("LocalSave07.xml")) << c.file.substr(0, 100);
  }
  destroyTextBuffer(name);
}

// A save of more bytes than the game's own can hold is refused as a broken one is, and named
// in the log with the cap; one of exactly the cap still loads.
TEST_F(LocalSaveTest, ASaveAboveItsCapIsRefusedAndLogged) {
  ScriptPtr context = game("@One.\n");
  ASSERT_NE(context, nullptr);
  const long cap = localSaveCap(context.get());
  // The bound, 16,777,216 bytes, keeps the cap of a small game modest. The two files below are
  // built at about the cap's size, so it also bounds what this test writes.
  EXPECT_LT(cap, 16L << 20);
  const std::string head =
      "<LocalSave><VariableList><variable name=\"hp\">5</variable></VariableList><!--";
  const std::string tail = "--><saveName>big</saveName></LocalSave>";
  // The filling goes inside a comment that head opens and tail closes, so the document is
  // well-formed at any size and its name comes after the filling. The size must be at least that
  // of head and tail together, or the unsigned subtraction wraps round.
  auto sized = [&](long size) {
    return head + std::string(static_cast<size_t>(size) - head.size() - tail.size(), ' ') + tail;
  };
  writeFile("LocalSave01.xml", sized(cap));
  writeFile("LocalSave02.xml", sized(cap + 1));
  TextBuffer* name = createTextBuffer();
  ASSERT_EQ(readSaveName(context.get(), name, 1), 0);
  EXPECT_STREQ(textBufferData(name), "big");
  // The oversized file is read twice here, once for its name and once to load it, but the expected
  // log holds a single warning.
  std::string log = logWrittenDuring(true, [&] {
    ASSERT_EQ(readSaveName(context.get(), name, 2), 0);
    EXPECT_STREQ(textBufferData(name), "-------");
    EXPECT_EQ(loadLocalSave(context.get(), 2), 1);
  });
  // The file says 5, so 0 shows that the refused load applied nothing. The accepted file of
  // exactly the cap has the same contents and gives 5 below.
  EXPECT_EQ(variable(context.get(), "hp"), 0);
  EXPECT_EQ(log, "tirnel: LocalSave02.xml: warning X606: the document is larger than " +
                     std::to_string(cap) +
                     " bytes, the most its kind may take, and is read as one that does not "
                     "parse\n");
  EXPECT_EQ(loadLocalSave(context.get(), 1), 0);
  EXPECT_EQ(variable(context.get(), "hp"), 5);
  destroyTextBuffer(name);
}

// The cap grows with what the game declares: a game of many layers, each showing a picture
// whose every byte the file must escape, saves a file far above the cap of a small game, and
// loads it back.
TEST_F(LocalSaveTest, TheCapGrowsWithTheDeclaredLayers) {
  std::vector<std::string> names;
  for (int i = 0; i < 12000; ++i) names.push_back("layer" + std::to_string(i));
  ScriptPtr small = game("@One.\n");
  ScriptPtr context = makeScript({{"Layers.xml", layersXml(names)}, {"start", "@One.\n"}});
  ASSERT_NE(small, nullptr);
  ASSERT_NE(context, nullptr);
  // An & takes five bytes in the file, as &amp;, so these values alone come to 12000 * 5 = 60000
  // times kNameLimit bytes.
  const std::string value(kNameLimit, '&');
  for (int i = 0; i < layerCount(context->layerDefinitions); ++i) {
    textBufferSet(layerValue(context->layerDefinitions, i), value.c_str());
  }
  ASSERT_EQ(saveLocalSave(context.get(), 3), 0);
  // Without this check the test would also pass with a cap that does not grow, if the file
  // happened to fit under it.
  ASSERT_GT(static_cast<long>(readFile("LocalSave03.xml").size()), localSaveCap(small.get()));
  // The layers are emptied first, so the value compared at the end can come only from the file.
  // The last layer, 11999, is the one compared, because a load that stopped early would miss it.
  for (int i = 0; i < layerCount(context->layerDefinitions); ++i) {
    textBufferClear(layerValue(context->layerDefinitions, i));
  }
  ASSERT_EQ(loadLocalSave(context.get(), 3), 0);
  EXPECT_STREQ(textBufferData(layerValue(context->layerDefinitions, 11999)), value.c_str());
}

// A save file written by hand: the sections given, wrapped in LocalSave.
void writeSave(int slot, const std::string& sections) {
  // The longest int takes 11 characters with its sign, so the name needs at most 9 + 11 + 4 and
  // the terminator, 25 bytes. The pattern has to match the names saveLocalSave gives its slots.
  char name[32];
  std::snprintf(name, sizeof name, "LocalSave%02d.xml", slot);
  writeFile(name, "<?xml version=\"1.0\"?>\n<LocalSave>" + sections + "</LocalSave>\n");
}

TEST_F(LocalSaveTest, LoadRestoresTheStateAndRefillsTheBlockInOrder) {
  ScriptPtr context = game("@One.\n", "@A.\n@B.\n@C.\n@D.\n");
  ASSERT_NE(context, nullptr);
  setVariable(context.get(), "gold", 8);
  // The file is deliberately untidy: a number with blanks before it and a letter after it, an
  // undeclared variable, layers out of their declared order, a layer named like a status, a second
  // empty entry for "bg", and an unknown element in the rectangle. None of these may make the load
  // fail.
  writeSave(2,
            "<VariableList><variable name=\"hp\">  -17x</variable>"
            "<variable name=\"undeclared\">5</variable><variable name=\"plays\">9</variable>"
            "</VariableList>"
            "<LayerList><layer name=\"chara\">mio.png</layer><layer name=\"bg\">room.png</layer>"
            "<layer name=\"music\">from_a_layer.ogg</layer><layer name=\"bg\"></layer>"
            "</LayerList>"
            "<TextDatas>\n\t<titleName>Cape</titleName><nowFileName>scene2</nowFileName>"
            "<nowSeekNum>3</nowSeekNum><maskStatus></maskStatus><musicFileName>night.ogg"
            "</musicFileName><chapterName>Night</chapterName><transStatus>on</transStatus>"
            "</TextDatas>"
            "<TextBoxRect><y>16</y><x>-5</x><depth>3</depth></TextBoxRect>"
            "<MessageList type=\"sentence\"><message>Saved &amp; sound</message></MessageList>");
  ASSERT_EQ(loadLocalSave(context.get(), 2), 0);
  EXPECT_EQ(variable(context.get(), "hp"), -17);
  EXPECT_EQ(variable(context.get(), "gold"), 8);   // not in the file
  EXPECT_EQ(variable(context.get(), "plays"), 9);  // the reader takes any declared name
  // The statuses come first, then the layers, both in the file's order, then the text box and the
  // message. The empty maskStatus and the second, empty "bg" give no command. The file and chapter
  // names give none either.
  EXPECT_EQ(block(context.get()), (Pairs{{"title", "Cape"},
                                         {"music", "night.ogg"},
                                         {"trans", "on"},
                                         {"chara", "mio.png"},
                                         {"bg", "room.png"},
                                         {"music", "from_a_layer.ogg"},
                                         {"textbox", ""},
                                         {"*t", "Saved & sound"}}));
  EXPECT_STREQ(context->fileName, "scene2");
  // The position counts the statements already passed. With 3, the statements A, B and C lie
  // behind, and the advance at the end must read D.
  EXPECT_EQ(context->position, 3);
  // The empty second entry for "bg" does not wipe the picture that the first one set.
  EXPECT_STREQ(textBufferData(layerValue(context->layerDefinitions, 0)), "room.png");
  EXPECT_STREQ(textBufferData(layerValue(context->layerDefinitions, 1)), "mio.png");
  // The layer entry named "music" added a command to the block but left the status text as the
  // TextDatas section gave it.
  EXPECT_STREQ(textBufferData(context->statusTexts[StatusMusic]), "night.ogg");
  EXPECT_STREQ(textBufferData(context->statusTexts[StatusMask]), "");
  EXPECT_STREQ(textBufferData(context->chapterName), "Night");
  EXPECT_EQ(context->textBoxRect.x, -5);
  EXPECT_EQ(context->textBoxRect.y, 16);
  EXPECT_EQ(context->messageKind, MessageSentence);
  // The next advance goes on from the saved position of the saved file.
  advance(context.get());
  EXPECT_STREQ(messageText(context.get()), "D");
}

TEST_F(LocalSaveTest, LoadHandlesEachShapeOfFile) {
  // The result and block are what the load gives. The message and position are the context's
  // afterwards, so "One" and 1 mean that the file left them as makeScript had them.
  struct Case {
    const char* name;
    std::string sections;
    int result;
    Pairs block;
    Pairs choices;
    const char* message;
    int position;
  };
  // In the first case the position 3 comes before the file name, and loading "scene2" then starts
  // at 0. A broken message list does not fail the load: the result stays 0 and an error sentence
  // is shown in its place. An empty message element is a valid empty sentence, unlike a list with
  // no message in it.
  const Case cases[] = {
      {"position before the file name counts for nothing",
       "<TextDatas><nowSeekNum>3</nowSeekNum><nowFileName>scene2</nowFileName></TextDatas>",
       0,
       {{"textbox", ""}},
       {},
       "One",
       0},
      {"a missing scenario file keeps the statements and takes the position",
       "<TextDatas><nowFileName>gone</nowFileName><nowSeekNum>1</nowSeekNum></TextDatas>",
       0,
       {{"textbox", ""}},
       {},
       "One",
       1},
      {"three choices in order; one without its label is dropped",
       "<MessageList type=\"select\"><message label=\"a\">First</message>"
       "<message>No label</message><message label=\"b\">Second</message>"
       "<message label=\"c\">Third</message></MessageList>",
       0,
       {{"textbox", ""}, {"*ss", ""}},
       {{"a", "First"}, {"b", "Second"}, {"c", "Third"}},
       "One",
       1},
      {"an unknown message type",
       "<MessageList type=\"poem\"/>",
       0,
       {{"textbox", ""}, {"*t", "Error : Load message."}},
       {},
       "Error : Load message.",
       1},
      {"a sentence without its message",
       "<MessageList type=\"sentence\"/>",
       0,
       {{"textbox", ""}, {"*t", "Error : Load sentence."}},
       {},
       "Error : Load sentence.",
       1},
      {"choices without any",
       "<MessageList type=\"select\"/>",
       0,
       {{"textbox", ""}, {"*t", "Error : Load select."}},
       {},
       "Error : Load select.",
       1},
      {"an empty sentence",
       "<MessageList type=\"sentence\"><message/></MessageList>",
       0,
       {{"textbox", ""}, {"*t", ""}},
       {},
       "",
       1},
      {"empty texts give no commands",
       "<TextDatas><titleName></titleName><maskStatus/></TextDatas>",
       0,
       {{"textbox", ""}},
       {},
       "One",
       1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A new context for each case, so that choices or text left by one case cannot satisfy the
    // next.
    ScriptPtr context = game("@One.\n", "@A.\n@B.\n");
    ASSERT_NE(context, nullptr);
    writeSave(0, c.sections);
    EXPECT_EQ(loadLocalSave(context.get(), 0), c.result);
    EXPECT_EQ(block(context.get()), c.block);
    EXPECT_EQ(choices(context.get()), c.choices);
    EXPECT_STREQ(messageText(context.get()), c.message);
    EXPECT_EQ(context->position, c.position);
  }
}

TEST_F(LocalSaveTest, AMissingOrBrokenFileChangesNothing) {
  ScriptPtr context = game("@One.\n");
  ASSERT_NE(context, nullptr);
  // A copy taken before the loads, because a successful load refills the block.
  const Pairs before = block(context.get());
  // The value 5 is complete when the document breaks off. That "hp" stays 0 shows that nothing is
  // applied before the whole file has proved readable. Slot 0 has no file at all.
  writeFile("LocalSave01.xml", "<LocalSave><VariableList><variable name=\"hp\">5</variable>");
  for (int slot : {0, 1}) {
    EXPECT_EQ(loadLocalSave(context.get(), slot), 1);
    EXPECT_EQ(block(context.get()), before);
    EXPECT_EQ(variable(context.get(), "hp"), 0);
  }
}

TEST_F(LocalSaveTest, WhatIsSavedLoadsBackTheSame) {
  ScriptPtr context = game("@One.\n", "@A.\n@B.\n@C.\n@D.\n@E.\n");
  ASSERT_NE(context, nullptr);
  fillEverything(context.get());
  ASSERT_EQ(saveLocalSave(context.get(), 4), 0);
  // Loading into a second context means that nothing can match merely because it was still there
  // from before the save.
  ScriptPtr other = game("@One.\n", "@A.\n@B.\n@C.\n@D.\n@E.\n");
  ASSERT_NE(other, nullptr);
  ASSERT_EQ(loadLocalSave(other.get(), 4), 0);
  EXPECT_EQ(variable(other.get(), "hp"), 12);
  EXPECT_EQ(variable(other.get(), "gold"), -3);
  // The saving context holds 40, but a global variable is not written, so the new context keeps
  // its own 0.
  EXPECT_EQ(variable(other.get(), "plays"), 0);
  EXPECT_STREQ(other->fileName, "scene2");
  EXPECT_EQ(other->position, 4);
  EXPECT_STREQ(textBufferData(other->chapterName), textBufferData(context->chapterName));
  EXPECT_STREQ(messageText(other.get()), messageText(context.get()));
  // The statuses appear in the writer's order: mask, trans, music, title. The layer "chara" was
  // saved empty and has no command.
  EXPECT_EQ(block(other.get()), (Pairs{{"mask", "on"},
                                       {"trans", "off"},
                                       {"music", "th\xc3\xa8me.ogg"},
                                       {"title", "Cape & <Sea>"},
                                       {"bg", "room.png"},
                                       {"textbox", ""},
                                       {"*t", "Hello \"you\"\nthere"}}));
}

// A game written in Latin-1 or Shift_JIS, or a text holding a stray control character: each
// byte that starts no UTF-8 character is saved as U+FFFD and each control character but tab
// and newline is dropped, so the rest of every text comes back on loading.
TEST_F(LocalSaveTest, TextsTheFileCannotHoldLoseOnlyTheirBadBytes) {
  ScriptPtr context = game("@One.\n", "@A.\n@B.\n@C.\n@D.\n@E.\n");
  ASSERT_NE(context, nullptr);
  fillEverything(context.get());
  // The bytes E9 and E8 would each begin a longer UTF-8 character but are followed by plain ASCII,
  // so each is replaced alone. A hex escape in C++ takes in every hex digit that follows it, so
  // text put directly after one must not begin with a digit or a letter from a to f.
  textBufferSet(context->message, "Caf\xe9 cr\xe8me\x07 at\tnoon\r\nend");
  textBufferSet(context->chapterName, "\x91\xe6\x88\xea\x8f\xcd\x1b[0m");  // Shift_JIS
  textBufferSet(layerValue(context->layerDefinitions, 0), "caf\xe9.png");
  // Of these two, 0x01 is dropped while 0x7F is kept, as the block expected below shows.
  textBufferSet(context->statusTexts[StatusTitle], "Title\x7f\x01");
  ASSERT_EQ(saveLocalSave(context.get(), 4), 0);
  const std::string saved = readFile("LocalSave04.xml");
  EXPECT_NE(saved.find("<message>Caf&#xFFFD; cr&#xFFFD;me at\tnoon\nend</message>"),
            std::string::npos)
      << saved;

  ScriptPtr other = game("@One.\n", "@A.\n@B.\n@C.\n@D.\n@E.\n");
  ASSERT_NE(other, nullptr);
  ASSERT_EQ(loadLocalSave(other.get(), 4), 0);
  // U+FFFD as its three UTF-8 bytes. The file holds it as a character reference, and loading turns
  // it back into these.
  const std::string bad = "\xEF\xBF\xBD";
  EXPECT_EQ(std::string(messageText(other.get())), "Caf" + bad + " cr" + bad + "me at\tnoon\nend");
  // No two of the six Shift_JIS bytes make a UTF-8 character, and the escape is dropped.
  const std::string chapter = bad + bad + bad + bad + bad + bad + "[0m";
  EXPECT_EQ(std::string(textBufferData(other->chapterName)), chapter);
  EXPECT_EQ(block(other.get()), (Pairs{{"mask", "on"},
                                       {"trans", "off"},
                                       {"music", "th\xc3\xa8me.ogg"},
                                       {"title", "Title\x7f"},
                                       {"bg", "caf" + bad + ".png"},
                                       {"textbox", ""},
                                       {"*t", messageText(other.get())}}));
  TextBuffer* name = createTextBuffer();
  // The name was stored when the file was saved, so it carries the same replacements as the
  // chapter and not the original bytes.
  ASSERT_EQ(readSaveName(other.get(), name, 4), 0);
  EXPECT_EQ(std::string(textBufferData(name)), "2026-03-07 " + chapter);
  destroyTextBuffer(name);

  // The choices: their texts and their labels alike.
  ASSERT_GE(stringListAppend(context->choiceLabels, "caf\xe9"), 0);
  // The choice lists were still empty, so this text and the label appended just before it form the
  // one choice that is saved.
  ASSERT_GE(stringListAppend(context->choiceTexts, "Yes\x01, caf\xe9"), 0);
  context->messageKind = MessageSelect;
  ASSERT_EQ(saveLocalSave(context.get(), 5), 0);
  // The second context still holds the sentence from slot 4, so this load also has to replace one
  // kind of message with the other.
  ASSERT_EQ(loadLocalSave(other.get(), 5), 0);
  ASSERT_EQ(stringListCount(other->choiceTexts), 1);
  EXPECT_EQ(std::string(stringListGet(other->choiceTexts, 0)), "Yes, caf" + bad);
  EXPECT_EQ(std::string(stringListGet(other->choiceLabels, 0)), "caf" + bad);
}

}  // namespace
