// A save may hold millions of entries where a game writes a few. Loading one builds the
// command block as an advance does, within the advance's bounds, and with the net effect of
// the whole file: the last picture of each layer, the last status of each kind, the last
// scenario file that loads with the position saved after it.
#include <gtest/gtest.h>

#include <string>

#include "persistence/local_save.h"
#include "script/execution.h"
#include "script/layer_definitions.h"
#include "script/script_fixture.h"
#include "script/text_buffer.h"
#include "support/files.h"

namespace {

ScriptPtr game() {
  return makeScript({{"Layers.xml", layersXml({"bg", "mio"})},
                     {"start", "@Hello.\n"},
                     {"second", "@One.\n@Two.\n@Three.\n"}});
}

// A save whose sections are the given texts.
std::string save(const std::string& layers, const std::string& textDatas) {
  return "<?xml version=\"1.0\"?>\n<LocalSave><VariableList/><LayerList>" + layers +
         "</LayerList><TextDatas>" + textDatas +
         "</TextDatas><MessageList type=\"sentence\"><message>Saved</message></MessageList>"
         "</LocalSave>\n";
}

std::string repeated(const std::string& piece, int count) {
  std::string text;
  for (int i = 0; i < count; ++i) text += piece;
  return text;
}

const char* value(ScriptContext* script, int layer) {
  return textBufferData(layerValue(scriptLayerDefinitions(script), layer));
}

// Entries beyond the advance's bound are gathered as their net effect, and what the block
// leaves on screen is what entry by entry would: the last of each thing, in their order.
TEST(LocalSaveBounds, ManyEntriesLeaveTheLastOfEachThingInTheirOrder) {
  ScriptPtr script = game();
  ASSERT_TRUE(script);
  const int rounds = 3 * kAdvanceBlockLimit;
  writeFile(
      "LocalSave00.xml",
      save(
          repeated("<layer name=\"bg\">a.png</layer><layer name=\"mio\">m.png</layer>", rounds) +
              "<layer name=\"bg\">last.png</layer>",
          repeated("<musicFileName>tune.ogg</musicFileName><maskStatus>off</maskStatus>", rounds)));
  ASSERT_EQ(loadLocalSave(script.get(), 0), 0);
  Pairs got = block(script.get());
  ASSERT_GE(got.size(), 5u);
  EXPECT_LT(got.size(), static_cast<size_t>(kAdvanceBlockLimit));
  EXPECT_EQ(Pairs(got.begin(), got.begin() + 2), (Pairs{{"music", "tune.ogg"}, {"mask", "off"}}));
  EXPECT_EQ(Pairs(got.end() - 3, got.end()),
            (Pairs{{"bg", "last.png"}, {"textbox", ""}, {"*t", "Saved"}}));
  int music = 0;
  for (const auto& entry : got) music += entry.first == "music" ? 1 : 0;
  EXPECT_EQ(music, 1);
  EXPECT_STREQ(value(script.get(), 0), "last.png");
  EXPECT_STREQ(value(script.get(), 1), "m.png");
}

// Past an entry that ends the block nothing is carried out, so nothing more is gathered; the
// layers' notes still take what the file says.
TEST(LocalSaveBounds, NothingIsGatheredPastAnEntryThatEndsTheBlock) {
  ScriptPtr script = game();
  ASSERT_TRUE(script);
  writeFile("LocalSave00.xml",
            save("<layer name=\"bg\">a.png</layer><layer name=\"mix\">x</layer>" +
                     repeated("<layer name=\"mio\">m.png</layer>", 2 * kAdvanceBlockLimit),
                 ""));
  ASSERT_EQ(loadLocalSave(script.get(), 0), 0);
  EXPECT_EQ(block(script.get()), (Pairs{{"bg", "a.png"}, {"mix", "x"}}));
  EXPECT_STREQ(value(script.get(), 1), "m.png");
}

// The last file named that loads is the story's, and only a position saved after it counts;
// a file named a thousand times is loaded once.
TEST(LocalSaveBounds, TheLastFileThatLoadsWinsWithThePositionSavedAfterIt) {
  const struct {
    const char* what;
    std::string textDatas;
    const char* file;
    int position;
  } cases[] = {
      {"missing names around it",
       repeated("<nowFileName>gone</nowFileName>", 1000) +
           "<nowSeekNum>2</nowSeekNum><nowFileName>second</nowFileName><nowSeekNum>1</nowSeekNum>" +
           repeated("<nowFileName>gone</nowFileName>", 50),
       "second", 1},
      {"a position before the file counts for nothing",
       "<nowSeekNum>2</nowSeekNum>" + repeated("<nowFileName>second</nowFileName>", 1000), "second",
       0},
      {"no file loads: the position alone",
       "<nowFileName>gone</nowFileName><nowSeekNum>1</nowSeekNum>", "start", 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    ScriptPtr script = game();
    ASSERT_TRUE(script);
    writeFile("LocalSave00.xml", save("", c.textDatas));
    ASSERT_EQ(loadLocalSave(script.get(), 0), 0);
    EXPECT_STREQ(script->fileName, c.file);
    EXPECT_EQ(script->position, c.position);
  }
}

}  // namespace
