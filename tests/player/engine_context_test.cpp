// The engine context with the engine wired together as the program wires it: the real game archives
// and layer manager behind the context, so the tests live with the layer that does the wiring.
#include "core/engine_context.h"

#include <SDL/SDL.h>
#include <SDL/SDL_ttf.h>
#include <gtest/gtest.h>

#include "core/engine_alloc.h"
#include "core/scheduler.h"
#include "player/engine_wiring.h"
#include "presentation/layer_manager.h"
#include "support/files.h"

namespace {

void doNothing(Task*) {}

class EngineContextTest : public ::testing::Test {
 protected:
  void SetUp() override {
    wireEngine();
    setBuiltInOperations(doNothing, doNothing);
  }
  void TearDown() override {
    endAllTasks();
    setBuiltInOperations(nullptr, nullptr);
  }
};

TEST_F(EngineContextTest, WithoutGameFilesTheMediaSlotsAreEmpty) {
  initScheduler();
  ASSERT_FALSE(engineAbsent());
  for (int slot = EngineSlotImageArchive; slot <= EngineSlotMusic; ++slot) {
    EXPECT_EQ(engineGet(slot), nullptr) << slot;
  }
}

TEST_F(EngineContextTest, OpensTheThreeMediaArchivesThatExist) {
  writeFile("ga/bg.png", "not really an image");
  writeFile("sa/click.wav", "not really a sound");
  initScheduler();
  EXPECT_NE(engineGet(EngineSlotImageArchive), nullptr);
  EXPECT_EQ(engineGet(EngineSlotMusicArchive), nullptr);
  EXPECT_NE(engineGet(EngineSlotSoundArchive), nullptr);
  EXPECT_EQ(engineGet(EngineSlotSoundChunk), nullptr);
  EXPECT_EQ(engineGet(EngineSlotMusic), nullptr);
}

TEST_F(EngineContextTest, MakesTheLayerManagerOnceTheWindowExists) {
  ASSERT_EQ(SDL_Init(SDL_INIT_VIDEO), 0);
  ASSERT_EQ(TTF_Init(), 0);
  ASSERT_NE(SDL_SetVideoMode(640, 480, 0, 0), nullptr);
  initScheduler();
  auto* manager = static_cast<LayerManager*>(engineGet(EngineSlotLayerManager));
  ASSERT_NE(manager, nullptr);
  EXPECT_EQ(engineGet(EngineSlotScreen), screenSurface(manager));
  EXPECT_NE(engineGet(EngineSlotScreen), nullptr);
  endAllTasks();
  EXPECT_TRUE(engineAbsent());
  TTF_Quit();
  SDL_Quit();
}

// Stand-ins that are never dereferenced while they sit in the slots.
int dummies[6];
void* dummy(int i) { return &dummies[i]; }

TEST_F(EngineContextTest, SlotsStoreAndReturnTheirMembers) {
  initScheduler();
  void* before[7];
  for (int slot = 0; slot <= EngineSlotMusic; ++slot) before[slot] = engineGet(slot);

  const int writable[] = {EngineSlotImageArchive, EngineSlotMusicArchive, EngineSlotSoundArchive,
                          EngineSlotSoundChunk, EngineSlotMusic};
  for (int slot : writable) engineSet(dummy(slot - 1), slot);
  for (int slot : writable) EXPECT_EQ(engineGet(slot), dummy(slot - 1)) << slot;
  auto* context = static_cast<EngineContext*>(headTask()->userData);
  EXPECT_EQ(context->imageArchive, dummy(1));
  EXPECT_EQ(context->musicArchive, dummy(2));
  EXPECT_EQ(context->soundArchive, dummy(3));
  EXPECT_EQ(context->soundChunk, dummy(4));
  EXPECT_EQ(context->music, dummy(5));

  // The screen slot reads through the layer manager and cannot be written.
  SDL_Surface* picture = SDL_CreateRGBSurface(SDL_SWSURFACE, 4, 4, 32, 0, 0, 0, 0);
  LayerManager manager = {};
  manager.screenSurface = picture;
  engineSet(&manager, EngineSlotLayerManager);
  EXPECT_EQ(engineGet(EngineSlotLayerManager), &manager);
  EXPECT_EQ(engineGet(EngineSlotScreen), picture);
  engineSet(dummy(0), EngineSlotScreen);
  EXPECT_EQ(engineGet(EngineSlotScreen), picture);
  EXPECT_EQ(engineGet(EngineSlotLayerManager), &manager);

  // Numbers outside the table read as null and write nothing.
  for (int outside : {-1, 7, 8, 1000}) {
    engineSet(dummy(0), outside);
    EXPECT_EQ(engineGet(outside), nullptr) << outside;
  }
  for (int slot : writable) EXPECT_EQ(engineGet(slot), dummy(slot - 1)) << slot;
  EXPECT_EQ(engineGet(EngineSlotLayerManager), &manager);

  // Put back what the context really owns before it is released.
  for (int slot = 0; slot <= EngineSlotMusic; ++slot) engineSet(before[slot], slot);
  SDL_FreeSurface(picture);
}

TEST_F(EngineContextTest, WithoutContextNothingIsReadOrWritten) {
  failAllocation(1);
  initScheduler();
  failAllocation(0);
  EXPECT_TRUE(engineAbsent());
  EXPECT_EQ(headTask()->userData, nullptr);
  engineSet(dummy(0), EngineSlotMusic);
  for (int slot = 0; slot <= 8; ++slot) EXPECT_EQ(engineGet(slot), nullptr) << slot;
  // The head's finish copes with the missing context.
  endAllTasks();
  EXPECT_TRUE(engineAbsent());
}

TEST_F(EngineContextTest, ReleasedContextReadsAsAbsent) {
  writeFile("ga/a.txt", "a");
  initScheduler();
  ASSERT_NE(engineGet(EngineSlotImageArchive), nullptr);
  endAllTasks();
  EXPECT_TRUE(engineAbsent());
  EXPECT_EQ(engineGet(EngineSlotImageArchive), nullptr);
}

}  // namespace
