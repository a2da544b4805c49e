// Long play: a story that loops through messages, a choice, layer changes, an animation, a
// crossfade, music and a sound, read on for thousands of stops with a save and a load every
// ten of them. After a warm-up the engine must hold its resident memory (less than 5 % growth)
// and its open files (the same count) to the end; the sanitizer build checks for leaks at the
// program's end. The suite plays 10,000 stops; the long run of 100,000 is started by hand:
//   test_player --gtest_also_run_disabled_tests --gtest_filter='Soak.DISABLED_*'
//
// Stops are read with passes of the real main loop's parts (events, a frame, the input
// cleared) without its 5 ms sleep, which would make the long run last hours of waiting. The
// saves and loads call what the menu calls; one in a hundred goes through the menu itself.
#include <gtest/gtest.h>

#include <dirent.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <iostream>
#include <string>

#include "core/engine_clock.h"
#include "core/input.h"
#include "core/program.h"
#include "core/scheduler.h"
#include "game_media.h"
#include "persistence/local_save.h"
#include "play/play_driver.h"
#include "player/command_block.h"
#include "player/scenario_task.h"
#include "reader_steps.h"
#include "support/files.h"
#include "support/images.h"

namespace {

#if defined(__SANITIZE_ADDRESS__)
constexpr bool kSanitized = true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
constexpr bool kSanitized = true;
#else
constexpr bool kSanitized = false;
#endif
#else
constexpr bool kSanitized = false;
#endif

const char* const kStory =
    "#label top\n#bg red.bmp\n#chara anim.xml\n#music theme.ogg\n@Round %score% begins.\n"
    "#sound click.wav\n#variable score=score+1\n#bg blue.bmp\n#title Round %score%\n"
    "@The second stop of round %score%.\n!\nLeft,left\nscore>0:Right,right\n!\n"
    "#label left\n#chara green.bmp\n#chapter Left %score%\n@Went left.\n#mix\n#jamp top\n"
    "#label right\n#chara\n#music\n#sound\n@Went right.\n#jamp top\n";

void writeGame() {
  writeFile("ta/Layers.xml",
            "<LayerList><Layer><name>bg</name><priority>0</priority><x>0</x><y>0</y>"
            "<width>640</width><height>480</height></Layer>"
            "<Layer><name>chara</name><priority>5</priority><x>100</x><y>100</y>"
            "<width>64</width><height>64</height></Layer></LayerList>");
  writeFile("ta/Variables.xml",
            "<VariableList><variable type='local'>score</variable></VariableList>");
  writeFile("ta/Settings.xml",
            "<Settings><SaveInfomation><seveMax>3</seveMax></SaveInfomation></Settings>");
  writeFile("ta/start", kStory);
  // Small pictures: what is soaked is the engine's handling of them, not the decoder.
  writeFile("ga/red.bmp", solidBmp(80, 60, {255, 0, 0}));
  writeFile("ga/blue.bmp", solidBmp(80, 60, {0, 0, 255}));
  writeFile("ga/green.bmp", solidBmp(64, 64, {0, 255, 0}));
  writeFile("ga/anim.xml",
            "<ImageTransition><Frame id='a'><image>green.bmp</image><wait>40</wait><next>b"
            "</next></Frame><Frame id='b'><image>red.bmp</image><wait>40</wait><next>a</next>"
            "</Frame></ImageTransition>");
  writeFile("ma/theme.ogg", toneOgg());
  writeFile("sa/click.wav", clickWav());
}

// Resident memory of this process in KiB.
long residentKiB() {
  long pages = 0, resident = 0;
  FILE* statm = std::fopen("/proc/self/statm", "r");
  if (!statm) return -1;
  if (std::fscanf(statm, "%ld %ld", &pages, &resident) != 2) resident = -1;
  std::fclose(statm);
  return resident * (sysconf(_SC_PAGESIZE) / 1024);
}

int openFiles() {
  int count = 0;
  DIR* folder = opendir("/proc/self/fd");
  if (!folder) return -1;
  while (readdir(folder)) ++count;
  closedir(folder);
  return count - 3;  // ".", ".." and the listing's own descriptor
}

Task* scenarioTask() {
  for (Task* task = scheduler()->head; task; task = task->next) {
    if (task->state == TaskActive && task->priority == 2) return task;
  }
  return nullptr;
}

// One pass of the main loop without its sleep; the clock moves on by the given time.
void pass(uint32_t milliseconds = 5) {
  bool seen = false;
  SDL_Event event;
  while (SDL_PollEvent(&event)) {
    dispatchEvent(event);
    seen = true;
  }
  runFrame();
  if (seen) clearInput();
  advanceFakeTicks(milliseconds);
}

void key(SDLKey sym) {
  SDL_Event event = {};
  event.type = SDL_KEYDOWN;
  event.key.state = SDL_PRESSED;
  event.key.keysym.sym = sym;
  SDL_PushEvent(&event);
  event.type = SDL_KEYUP;
  event.key.state = SDL_RELEASED;
  SDL_PushEvent(&event);
  pass();
}

// Reads on by one stop: Space at a message, Down and Return at the choice, and the passes a
// crossfade takes. False when the story is no longer where a reader can go on.
bool readOneStop() {
  Task* task = scenarioTask();
  if (!task) return false;
  if (task->onFrame == stateWaitReader) {
    key(SDLK_SPACE);
  } else if (task->onFrame == stateChoice) {
    key(SDLK_DOWN);
    key(SDLK_RETURN);
  } else if (task->onFrame == stateFadeThenAdvance) {
    // One pass per step of the fade, each step 90 ms after the one before.
    for (int i = 0; i < 100 && task->onFrame == stateFadeThenAdvance; ++i) pass(90);
  } else {
    return false;
  }
  return true;
}

// What the menu does when the reader saves into the slot and loads it again.
void saveAndLoad(int slot) {
  Task* task = scenarioTask();
  auto* data = static_cast<ScenarioTask*>(task->userData);
  (void)saveLocalSave(data->script, slot);
  (void)loadLocalSave(data->script, slot);
  enterStateFor(task, runCommandBlock(data));
  pass();
}

struct SoakFigures {
  long residentAtWarmUp, residentAtEnd, residentPeak;
  int filesAtWarmUp, filesAtEnd, filesLeast, filesMost;
  int stops;
};

SoakFigures soak(int stops) {
  writeGame();
  SoakFigures figures = {0, 0, 0, 0, 0, 1 << 30, 0, 0};
  PlayDriver play;
  if (!play.start()) return figures;
  const int warmUp = stops / 10;
  for (int stop = 1; stop <= stops; ++stop) {
    if (!readOneStop()) break;
    figures.stops = stop;
    if (stop % 10 == 0) {
      if (stop % 1000 == 0) {
        if (!useSlot(play, 0, stop / 1000 % 3) || !useSlot(play, 1, stop / 1000 % 3)) break;
      } else {
        saveAndLoad(stop / 10 % 3);
      }
    }
    if (stop == warmUp) {
      figures.residentAtWarmUp = residentKiB();
      figures.filesAtWarmUp = openFiles();
    }
    if (stop >= warmUp && stop % 100 == 0) {
      int files = openFiles();
      figures.filesLeast = std::min(figures.filesLeast, files);
      figures.filesMost = std::max(figures.filesMost, files);
      figures.residentPeak = std::max(figures.residentPeak, residentKiB());
    }
  }
  figures.residentAtEnd = residentKiB();
  figures.filesAtEnd = openFiles();
  play.quit();
  return figures;
}

void expectSteady(const SoakFigures& figures, int stops) {
  ASSERT_EQ(figures.stops, stops) << "the story stopped where a reader could not go on";
  std::cout << "resident memory after warm-up " << figures.residentAtWarmUp << " KiB, at the end "
            << figures.residentAtEnd << " KiB, peak " << figures.residentPeak
            << " KiB; open files after warm-up " << figures.filesAtWarmUp << ", at the end "
            << figures.filesAtEnd << ", between " << figures.filesLeast << " and "
            << figures.filesMost << "\n";
  ::testing::Test::RecordProperty("ResidentAtWarmUpKiB", std::to_string(figures.residentAtWarmUp));
  ::testing::Test::RecordProperty("ResidentAtEndKiB", std::to_string(figures.residentAtEnd));
  ::testing::Test::RecordProperty("OpenFiles", std::to_string(figures.filesAtEnd));
  EXPECT_EQ(figures.filesLeast, figures.filesAtWarmUp);
  EXPECT_EQ(figures.filesMost, figures.filesAtWarmUp);
  EXPECT_EQ(figures.filesAtEnd, figures.filesAtWarmUp);
  // The sanitizer's quarantine of freed memory grows by design; its leak check stands in.
  if (!kSanitized) {
    EXPECT_LT(figures.residentPeak, figures.residentAtWarmUp * 105 / 100);
    EXPECT_LT(figures.residentAtEnd, figures.residentAtWarmUp * 105 / 100);
  }
}

TEST(Soak, TenThousandStopsKeepMemoryAndFilesSteady) { expectSteady(soak(10000), 10000); }

TEST(Soak, DISABLED_AHundredThousandStopsKeepMemoryAndFilesSteady) {
  expectSteady(soak(100000), 100000);
}

}  // namespace
