// A block's picture entries carried out at once against the same block carried out one entry
// at a time: each case runs in two fresh games from the same start, and the screen, the
// layers' sources, the random generator and the log must come out the same, while the block
// run at once decodes only the pictures that can be seen when it ends.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <ostream>
#include <string>
#include <vector>

#include "core/engine_context.h"
#include "core/engine_random.h"
#include "play/play_driver.h"
#include "play/png_writer.h"
#include "player/command_block.h"
#include "player/scenario_task.h"
#include "presentation/image_source.h"
#include "presentation/layer_manager.h"
#include "script/containers.h"
#include "script/execution.h"
#include "script/script_context.h"
#include "support/diagnostic_log.h"
#include "support/files.h"
#include "support/images.h"

namespace {

// bg clears the layers above it; ch and fg lie above it and overlap.
void writeGame() {
  writeFile("ta/Layers.xml",
            "<LayerList>"
            "<Layer><name>bg</name><isClearUpperLayer>true</isClearUpperLayer>"
            "<priority>0</priority><x>0</x><y>0</y><width>640</width><height>480</height></Layer>"
            "<Layer><name>ch</name><priority>1</priority><x>100</x><y>100</y><width>200</width>"
            "<height>200</height></Layer>"
            "<Layer><name>fg</name><priority>2</priority><x>150</x><y>150</y><width>200</width>"
            "<height>200</height></Layer></LayerList>");
  writeFile("ta/start", "#bg red.bmp\n#ch c.png\n@Waiting.\n");
  writeFile("ga/red.bmp", solidBmp(640, 480, Rgb{200, 0, 0}));
  writeFile("ga/blue.bmp", solidBmp(640, 480, Rgb{0, 0, 200}));
  // a.png and b.png are boxes on a transparent magenta; c.png is an opaque yellow square.
  const PngColour key = {255, 0, 255};
  auto box = [&key](int left, PngColour colour) {
    return encodePng(
        200, 200,
        [=](int x, int y) {
          return x >= left && x < left + 50 && y >= 50 && y < 150 ? colour : key;
        },
        &key);
  };
  writeFile("ga/a.png", box(20, PngColour{0, 200, 0}));
  writeFile("ga/b.png", box(120, PngColour{255, 255, 255}));
  writeFile("ga/c.png", encodePng(200, 200, [](int, int) { return PngColour{220, 220, 0}; }));
  // Two frames with weighted waits and successors: every load draws its first wait.
  writeFile("ga/anim.xml",
            "<ImageTransition>"
            "<Frame id='a'><image>a.png</image><wait rate='3'>100</wait><wait>700</wait>"
            "<next>b</next><next rate='2'>a</next></Frame>"
            "<Frame id='b'><image x='10'>c.png</image><wait>150</wait><wait rate='2'>40</wait>"
            "<next>a</next></Frame></ImageTransition>");
  writeFile("ga/broken.xml", "<ImageTransition/>");
}

struct LayerState {
  bool shown;
  int kind, currentFrame, paused;
  uint32_t dueTime;
  bool operator==(const LayerState&) const = default;
};

// What a game shows and holds after a block.
struct Outcome {
  std::vector<uint8_t> screen;
  std::vector<LayerState> layers;
  int nextRandom;
  std::string log;
  long decodes;
};

LayerState stateOf(ScenarioTask* data, const char* name) {
  DictionaryEntry* entry = dictionaryFind(data->layers, name, true);
  const Layer* layer = entry ? static_cast<const Layer*>(entryPointer(entry)) : nullptr;
  if (!layer || !layer->image) return LayerState{false, 0, 0, 0, 0};
  const ImageSource* image = layer->image;
  return LayerState{true, image->kind, image->kind == 0 ? image->currentFrame : 0, image->paused,
                    image->kind == 0 ? image->dueTime : 0};
}

using Entries = std::vector<std::pair<std::string, std::string>>;

// Starts the game, runs the entries as one block or as one block each, lets a second and a
// half pass and tells what came of it.
Outcome play(const Entries& entries, bool atOnce) {
  PlayDriver play;
  Outcome outcome;
  EXPECT_TRUE(play.start());
  ScenarioTask* data = play.scenario();
  if (!data) return outcome;
  auto runBlock = [data, &entries](size_t from, size_t to) {
    stringListClear(data->script->blockNames);
    stringListClear(data->script->blockArguments);
    for (size_t i = from; i < to; ++i) {
      appendBlockCommand(data->script, entries[i].first.c_str(), entries[i].second.c_str());
    }
    return runCommandBlock(data);
  };
  seedEngineRandom(2024);
  long before = decodedPictureCount();
  outcome.log = logWrittenDuring(true, [&] {
    if (atOnce) {
      runBlock(0, entries.size());
      return;
    }
    for (size_t i = 0; i < entries.size() && runBlock(i, i + 1) == BlockDone; ++i) {
    }
  });
  outcome.decodes = decodedPictureCount() - before;
  play.wait(1500);
  for (const char* name : {"bg", "ch", "fg"}) outcome.layers.push_back(stateOf(data, name));
  const SDL_Surface* screen =
      static_cast<LayerManager*>(engineGet(EngineSlotLayerManager))->screenSurface;
  const auto* pixels = static_cast<const uint8_t*>(screen->pixels);
  outcome.screen.assign(pixels, pixels + screen->pitch * screen->h);
  outcome.nextRandom = engineRandom();
  return outcome;
}

// The first pixel (as a byte offset) where two pictures differ, or -1.
long firstDifference(const std::vector<uint8_t>& a, const std::vector<uint8_t>& b) {
  if (a.size() != b.size()) return 0;
  for (size_t i = 0; i < a.size(); ++i) {
    if (a[i] != b[i]) return static_cast<long>(i);
  }
  return -1;
}

struct Case {
  const char* name;
  Entries entries;
  long decodes;  // pictures the block run at once decodes: those seen at its end
  bool sameLog;  // false: a picture passed over does not decode, which only decoding tells
};

Entries manyForOneLayer() {
  Entries entries;
  const char* names[] = {"a.png", "missing.png", "b.png", "c.png", "anim.xml", ""};
  for (int i = 0; i < 600; ++i) {
    entries.push_back({"ch", names[i % 6]});
    if (i % 100 == 0) entries.push_back({"title", "Busy"});
  }
  entries.push_back({"ch", "a.png"});
  return entries;
}

const std::vector<Case>& cases() {
  static const std::vector<Case> all = {
      {"ManyEntriesForOneLayer", manyForOneLayer(), 1, true},
      // The missing picture asks for the whole picture: a.png's transparent parts show the
      // background, not what c.png left there.
      {"AMissingPicturePassedOver", {{"ch", "missing.png"}, {"ch", "a.png"}}, 1, true},
      {"AnUndecodablePicturePassedOver", {{"ch", "broken.xml"}, {"ch", "b.png"}}, 1, false},
      {"AClearingLayerLaterEmptiesTheLayersAbove",
       {{"ch", "a.png"}, {"fg", "b.png"}, {"bg", "blue.bmp"}},
       1,
       true},
      {"AFailedClearingEntryEmptiesThemToo",
       {{"ch", "a.png"}, {"bg", "missing.png"}, {"fg", "b.png"}},
       1,
       true},
      {"ALayerAboveAClearingLayerSetAfterItShows",
       {{"fg", "a.png"}, {"bg", "blue.bmp"}, {"ch", "b.png"}, {"fg", "c.png"}},
       3,
       true},
      {"AnimationsPassedOverDrawTheirWaits",
       {{"ch", "anim.xml"},
        {"fg", "anim.xml"},
        {"ch", "anim.xml"},
        {"fg", "b.png"},
        {"ch", "anim.xml"}},
       3,
       true},
      {"MixEndsTheBlockAndWhatFollowsIsNotSeen",
       {{"ch", "a.png"}, {"fg", "c.png"}, {"mix", ""}, {"ch", "b.png"}, {"fg", "missing.png"}},
       2,
       true},
  };
  return all;
}

void PrintTo(const Case& c, std::ostream* os) { *os << c.name; }

class CommandBlockPictures : public ::testing::TestWithParam<Case> {};

TEST_P(CommandBlockPictures, ShowWhatEntryByEntryShows) {
  const Case& c = GetParam();
  writeGame();
  Outcome byEntry = play(c.entries, false);
  Outcome atOnce = play(c.entries, true);
  ASSERT_FALSE(byEntry.screen.empty());
  EXPECT_EQ(firstDifference(atOnce.screen, byEntry.screen), -1);
  EXPECT_EQ(atOnce.layers, byEntry.layers);
  EXPECT_EQ(atOnce.nextRandom, byEntry.nextRandom);
  if (c.sameLog) {
    EXPECT_EQ(atOnce.log, byEntry.log);
  }
  EXPECT_EQ(atOnce.decodes, c.decodes);
}

INSTANTIATE_TEST_SUITE_P(Blocks, CommandBlockPictures, ::testing::ValuesIn(cases()),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
