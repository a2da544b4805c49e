// The order of the layers and their redraw links, checked against the rule itself on large
// scattered tables: ascending priority, a newer layer above every older one of the same
// priority, and each link to the first entry from the bottom whose priority is at least the
// layer's updateFromPriority (the top sentinel at 255, none above it). Links are set both when
// a layer is made and after later layers have come in below and above its target.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <iterator>
#include <vector>

#include "presentation/layer_manager.h"
#include "presentation_fixture.h"

namespace {

// The layers a manager was given, with the rule's own answers.
struct Model {
  struct Entry {
    Layer* layer;
    int priority;
    int updateFrom;
  };
  std::vector<Entry> made;  // in order of creation

  std::vector<Entry> sorted() const {
    std::vector<Entry> order = made;
    std::stable_sort(order.begin(), order.end(),
                     [](const Entry& a, const Entry& b) { return a.priority < b.priority; });
    return order;
  }
};

// The rule's link for a value among the sorted layers: a layer, the top sentinel or null.
Layer* linkFor(const std::vector<Model::Entry>& sorted, int from, Layer* top) {
  if (from < 0) return nullptr;
  for (const Model::Entry& e : sorted) {
    if (e.priority >= from) return e.layer;
  }
  return from <= 255 ? top : nullptr;
}

void expectFollowsTheRule(LayerManager* manager, const Model& model) {
  Layer* bottom = manager->layerList;
  ASSERT_EQ(bottom->priority, -1);
  std::vector<Layer*> listed;
  Layer* top = bottom;
  for (Layer* layer = bottom->next; layer; layer = layer->next) {
    ASSERT_EQ(layer->previous, top);
    top = layer;
    if (layer->next) listed.push_back(layer);
  }
  ASSERT_EQ(top->priority, 255);
  std::vector<Model::Entry> sorted = model.sorted();
  std::vector<Layer*> expected;
  for (const Model::Entry& e : sorted) expected.push_back(e.layer);
  ASSERT_EQ(listed, expected);
  for (const Model::Entry& e : model.made) {
    ASSERT_EQ(e.layer->updateFromLayer, linkFor(sorted, e.updateFrom, top))
        << "priority " << e.priority << ", redraw from " << e.updateFrom;
  }
}

unsigned nextRandom(unsigned* seed) {
  *seed = *seed * 1103515245 + 12345;
  return (*seed >> 16) & 0x7fff;
}

class LayerOrderTest : public VideoTest {};

TEST_F(LayerOrderTest, ScatteredTablesKeepTheOrderAndTheLinksOfTheRule) {
  const struct {
    const char* what;
    int layers;
    int priorities;  // drawn from 0..priorities-1, so that many layers share one
    bool halves;     // instead: rising through every priority, then falling
    unsigned seed;
  } cases[] = {
      {"few priorities, many equals", 300, 4, false, 1},
      {"every priority", 2000, 255, false, 2},
      {"rising and falling halves", 600, 255, true, 3},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    LayerManager* manager = createLayerManager();
    ASSERT_NE(manager, nullptr);
    Model model;
    unsigned seed = c.seed;
    for (int i = 0; i < c.layers; ++i) {
      int priority = static_cast<int>(nextRandom(&seed) % c.priorities);
      if (c.halves) priority = i < c.layers / 2 ? i % 255 : 254 - i % 255;
      Layer* layer = createLayer(manager, false, false, 0, 0, 1, 1, priority);
      ASSERT_NE(layer, nullptr);
      // Links to priorities that exist yet, that come later, the top sentinel and beyond it.
      const int choices[] = {-1,  0,   priority, priority + 1,
                             254, 255, 256,      static_cast<int>(nextRandom(&seed) % 256)};
      int from = choices[nextRandom(&seed) % std::size(choices)];
      EXPECT_EQ(setUpdateFromPriority(manager, layer, from), 1);
      model.made.push_back({layer, priority, from});
    }
    expectFollowsTheRule(manager, model);
    // A link set again after everything is in place finds the same as one set early.
    for (size_t i = 0; i < model.made.size(); i += 7) {
      int from = static_cast<int>(nextRandom(&seed) % 258) - 1;
      setUpdateFromPriority(manager, model.made[i].layer, from);
      model.made[i].updateFrom = from;
    }
    expectFollowsTheRule(manager, model);
    destroyLayerManager(manager);
  }
}

TEST_F(LayerOrderTest, ManagersGivenLayersInTurnEachKeepTheirOwnOrder) {
  LayerManager* first = createLayerManager();
  LayerManager* second = createLayerManager();
  ASSERT_NE(first, nullptr);
  ASSERT_NE(second, nullptr);
  Model a, b;
  const int priorities[] = {5, 3, 5, 9, 3, 0, 5, 9};
  for (int p : priorities) {
    a.made.push_back({createLayer(first, false, false, 0, 0, 1, 1, p), p, -1});
    b.made.push_back({createLayer(second, false, false, 0, 0, 1, 1, 9 - p), 9 - p, -1});
  }
  expectFollowsTheRule(first, a);
  expectFollowsTheRule(second, b);
  destroyLayerManager(first);
  destroyLayerManager(second);
}

TEST_F(LayerOrderTest, AManagerMadeWhereADestroyedOneWasStartsEmpty) {
  // The allocator hands the block of a destroyed manager out again now and then; twenty rounds
  // make that all but certain.
  for (int round = 0; round < 20; ++round) {
    LayerManager* old = createLayerManager();
    ASSERT_NE(old, nullptr);
    createLayer(old, false, false, 0, 0, 1, 1, 3);
    createLayer(old, false, false, 0, 0, 1, 1, 5);
    destroyLayerManager(old);
    LayerManager* fresh = createLayerManager();
    ASSERT_NE(fresh, nullptr);
    Model model;
    for (int p : {4, 4}) {
      model.made.push_back({createLayer(fresh, false, false, 0, 0, 1, 1, p), p, -1});
    }
    expectFollowsTheRule(fresh, model);
    destroyLayerManager(fresh);
  }
}

}  // namespace
