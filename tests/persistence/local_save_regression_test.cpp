// Inputs the local save fuzz target found, each with the property it broke: whatever state a
// save file loads must come back the same from the save written of it.
#include <gtest/gtest.h>

#include <string>

#include "persistence/local_save.h"
#include "script/execution.h"
#include "script/script_fixture.h"
#include "support/files.h"

namespace {

ScriptPtr game() {
  return makeScript({{"Layers.xml", layersXml({"bg", "mio"})},
                     {"Variables.xml", variablesXml({{"lang", "local"}, {"tea", "local"}})},
                     {"start", "@Hello.\n"}});
}

// A select message list none of whose messages has a label: it loads as a choice list of no
// choices, which the writer saves as a select list without messages, and such a list loads as
// the error sentence "Error : Load select." instead. Disabled until the loader and the writer
// agree on what an empty choice list is.
const char kChoicesWithoutLabels[] = R"(<?xml version="1.0"?>
<LocalSave>
	<VariableList>
		<variable Rame="lang">1</variable>
		<variable name="tea">-4</variable>
		<variable name="counter">9</variable>
	</VariableList>

	<LayerList>
		<layer name="bg">sea.png</layer>
		<layer name="mio">mio_blink.xml</layer>
		<layer name="stray">x.png</layer>
	</LayerList>

	<TextDatas>
		<nowSeekNum>2</nowSeekNum>
		<nowFileName>start</nowFileName>
		<nowSeekNum>5</nowSeekNum>
		<maskStatus>on</maskStatus>
		<transStatus>off</transStatus>
		<musicFileName>wave.ogg</musicFileName>
		<titleName>Cape &amp; &lt;Sea&gt;</titleName>
		<chapterName>&#x7B2C;&#x4E00;&#x7AE0;</chapterName>
	</TextDatas>

	<TextBoxRect>
		<x>-20</x>
		<y>330</y>
		<width>600</width>
	</TextBoxRect>

	<MessageList type="select">
		<message labal="top">Stay</message>
e>
	</MessageList>

	<saveName>2004/03/05 07:08 Two</saveName>
</LocalSave>
)";

TEST(LocalSaveRegression, DISABLED_EmptyChoiceListComesBackAsTheErrorSentence) {
  writeFile("LocalSave00.xml", kChoicesWithoutLabels);
  ScriptPtr first = game();
  ASSERT_TRUE(first);
  ASSERT_EQ(loadLocalSave(first.get(), 0), 0);
  ASSERT_EQ(first->messageKind, MessageSelect);
  ASSERT_EQ(choiceCount(first.get()), 0);
  ASSERT_EQ(saveLocalSave(first.get(), 0), 0);

  ScriptPtr second = game();
  ASSERT_TRUE(second);
  ASSERT_EQ(loadLocalSave(second.get(), 0), 0);
  EXPECT_EQ(second->messageKind, MessageSelect);
  EXPECT_EQ(choiceCount(second.get()), 0);
  // The block ends with what rebuilds the window: the choice list's start, both times.
  ASSERT_FALSE(block(second.get()).empty());
  EXPECT_EQ(block(second.get()).back(), block(first.get()).back());
}

}  // namespace
