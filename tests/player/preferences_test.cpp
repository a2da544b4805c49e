// The preferences screen, played through the scripted driver: off, the top menu and the files
// are those of a game without it; on, each line changes what it names at once, the values come
// back at the next start, and no Preferences.xml the reader could leave there does harm.
#include <SDL/SDL_mixer.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "core/engine_context.h"
#include "core/input.h"
#include "core/main_loop.h"
#include "core/program.h"
#include "core/window_scale.h"
#include "persistence/preferences_file.h"
#include "play/pixels.h"
#include "play/play_driver.h"
#include "player/reader_comforts.h"
#include "player/scenario_task.h"
#include "player/system_menu.h"
#include "presentation/layer_manager.h"
#include "presentation/text_box.h"
#include "script/execution.h"
#include "script/script_context.h"
#include "support/fault_sweep.h"
#include "support/files.h"
#include "support/images.h"

namespace {

constexpr Rgb kRed{255, 0, 0};

const char* kLayers = R"(<?xml version="1.0"?>
<LayerList>
  <Layer><name>bg</name><priority>0</priority>
    <x>0</x><y>0</y><width>640</width><height>480</height></Layer>
</LayerList>
)";

const std::string kLong = std::string(50, 'i');
const std::string kStory = "#bg red.bmp\n@" + kLong + ".\n@" + kLong + ".\n@Three.\n";

// A game whose Settings.xml switches on the comforts given (none: no Comforts element).
void writeGame(const std::string& comforts) {
  writeFile("ta/Layers.xml", kLayers);
  writeFile("ta/start", kStory);
  if (!comforts.empty()) {
    writeFile("ta/Settings.xml", "<?xml version=\"1.0\"?>\n<Settings><Comforts>" + comforts +
                                     "</Comforts></Settings>\n");
  }
  writeFile("ga/red.bmp", solidBmp(640, 480, kRed));
  writeFile("ma/placeholder", "");
  writeFile("sa/placeholder", "");
}

const char* kOn = "<textSpeed>30</textSpeed><auto>1500</auto><preferences/>";

UsableArea fakeArea;
bool findFakeArea(UsableArea* area) {
  *area = fakeArea;
  return true;
}

// A screen with room for every window scale while it is in scope.
struct RoomyScreen {
  RoomyScreen() {
    fakeArea = {0, 0, 2048, 1536, 0, 0, 0, 0};
    setUsableAreaFunction(findFakeArea);
  }
  ~RoomyScreen() { setUsableAreaFunction(nullptr); }
};

std::vector<std::string> filesHere() {
  std::vector<std::string> files;
  for (const auto& entry : std::filesystem::directory_iterator(".")) {
    files.push_back(entry.path().filename().string());
  }
  std::sort(files.begin(), files.end());
  return files;
}

TextBox* menu(const PlayDriver& play) { return play.scenario()->menuBox; }

void openMenu(PlayDriver& play) {
  play.press(SDLK_ESCAPE);
  play.wait(1000);
  ASSERT_EQ(play.scenarioState(), stateTopMenu);
}

// From the story to the preferences screen through the top menu's fourth entry.
void openPreferences(PlayDriver& play) {
  openMenu(play);
  for (int i = 0; i < 4; ++i) play.press(SDLK_DOWN);
  play.press(SDLK_RETURN);
  play.frames(1);
  ASSERT_EQ(play.scenarioState(), statePreferences);
}

// In the screen just opened: highlights line index.
void chooseLine(PlayDriver& play, int index) {
  for (int i = 0; i <= index; ++i) play.press(SDLK_DOWN);
}

void closeMenu(PlayDriver& play) {
  play.press(SDLK_ESCAPE);
  play.frames(1);
  ASSERT_EQ(play.scenarioState(), stateTopMenu);
  play.press(SDLK_ESCAPE);
  play.wait(1000);
}

ReaderComforts* comforts(const PlayDriver& play) { return readerComforts(play.scenario()); }

int lastInkColumn(int y, int height) {
  auto* picture = static_cast<SDL_Surface*>(engineGet(EngineSlotScreen));
  int last = -1;
  for (int j = y; j < y + height; ++j) {
    for (int i = 0; i < 640; ++i) {
      if (!(pixelAt(picture, i, j) == kRed)) last = std::max(last, i);
    }
  }
  return last;
}

// Without the element the top menu keeps its three entries, the arrows there do nothing more
// than before, and no file is written beside the saves, whatever other comfort is on.
TEST(PreferencesOff, TheTopMenuAndTheFilesAreThoseOfToday) {
  for (const char* other : {"", "<textSpeed/>", "<windowScale/><auto/>"}) {
    std::filesystem::remove("GlobalSave.xml");
    writeGame(other);
    PlayDriver play;
    ASSERT_TRUE(play.start());
    std::vector<std::string> before = filesHere();
    openMenu(play);
    EXPECT_EQ(menu(play)->lineCount, 3) << other;
    for (int i = 0; i < 4; ++i) play.press(SDLK_DOWN);
    EXPECT_EQ(play.scenario()->menuCursor, 0) << other;
    play.press(SDLK_RIGHT);
    play.press(SDLK_LEFT);
    EXPECT_EQ(play.scenarioState(), stateTopMenu) << other;
    EXPECT_EQ(menu(play)->highlight, 0) << other;
    play.press(SDLK_ESCAPE);
    play.wait(1000);
    play.quit();
    before.insert(before.begin(), "GlobalSave.xml");  // as every play ends
    EXPECT_EQ(filesHere(), before) << other;
    EXPECT_FALSE(fileExists(kPreferencesPath)) << other;
  }
}

// With the confirm comfort as well, the entry that starts over comes fourth and the preferences
// fifth; each still leads where it says.
TEST(Preferences, FollowTheEntryToStartOverWhenBothAreOn) {
  writeGame("<confirm/>");
  {
    PlayDriver plain;
    ASSERT_TRUE(plain.start());
    openMenu(plain);
    EXPECT_EQ(menu(plain)->lineCount, 4);
  }
  writeGame("<confirm/><preferences/>");
  PlayDriver play;
  ASSERT_TRUE(play.start());
  openMenu(play);
  ASSERT_EQ(menu(play)->lineCount, 5);
  for (int i = 0; i < 5; ++i) play.press(SDLK_DOWN);
  play.press(SDLK_RETURN);
  play.frames(1);
  EXPECT_EQ(play.scenarioState(), statePreferences);
  play.press(SDLK_ESCAPE);
  play.frames(1);
  ASSERT_EQ(play.scenarioState(), stateTopMenu);
  for (int i = 0; i < 4; ++i) play.press(SDLK_DOWN);
  play.press(SDLK_RETURN);
  EXPECT_EQ(play.scenarioState(), stateConfirm);
}

// What each line acts on, read back where it acts.
struct LineCase {
  const char* what;
  int line;
  SDLKey key;
  int (*value)(const PlayDriver& play);
  int before, after;
  const char* kept;  // the element Preferences.xml then holds
};

TEST(Preferences, EachLineChangesWhatItNamesAtOnceAndKeepsIt) {
  RoomyScreen roomy;
  const LineCase cases[] = {
      {"text speed", 0, SDLK_RIGHT,
       [](const PlayDriver& p) { return comforts(p)->pace.charactersPerSecond; }, 30, 45,
       "<TextSpeed>45</TextSpeed>"},
      {"auto pause", 1, SDLK_LEFT,
       [](const PlayDriver& p) { return comforts(p)->readOn.autoPause; }, 1500, 1000,
       "<AutoPause>1000</AutoPause>"},
      {"music", 2, SDLK_LEFT, [](const PlayDriver&) { return Mix_VolumeMusic(-1); }, 128,
       90 * 128 / 100, "<MusicVolume>90</MusicVolume>"},
      {"sound", 3, SDLK_LEFT, [](const PlayDriver&) { return Mix_Volume(-1, -1); }, 128,
       90 * 128 / 100, "<SoundVolume>90</SoundVolume>"},
      {"full screen", 4, SDLK_RIGHT,
       [](const PlayDriver&) {
         return displaySurface() && (displaySurface()->flags & SDL_FULLSCREEN) ? 1 : 0;
       },
       0, 1, "<FullScreen>1</FullScreen>"},
      {"window scale", 5, SDLK_RIGHT, [](const PlayDriver&) { return displaySurface()->w; }, 640,
       1280, "<WindowScale>2</WindowScale>"},
  };
  for (const LineCase& c : cases) {
    std::filesystem::remove(kPreferencesPath);
    writeGame(kOn);
    PlayDriver play;
    ASSERT_TRUE(play.start()) << c.what;
    ASSERT_NO_FATAL_FAILURE(openPreferences(play));
    EXPECT_EQ(menu(play)->lineCount, 6) << c.what;
    EXPECT_EQ(c.value(play), c.before) << c.what;
    chooseLine(play, c.line);
    EXPECT_EQ(menu(play)->highlight, c.line) << c.what;
    play.press(c.key);
    play.frames(1);
    EXPECT_EQ(c.value(play), c.after) << c.what;
    EXPECT_EQ(menu(play)->highlight, c.line) << c.what << ": the line shows changed, still lit";
    EXPECT_NE(readFile(kPreferencesPath).find(c.kept), std::string::npos) << c.what;
    play.quit();
  }
}

// How far the second long message has come 400 ms after it was set, after the reader set the
// text speed with presses of key on the preferences screen (none: the game's rate).
int progressAfter(SDLKey key, int presses) {
  std::filesystem::remove(kPreferencesPath);
  writeGame(kOn);
  PlayDriver play;
  EXPECT_TRUE(play.start());
  if (presses > 0) {
    openPreferences(play);
    chooseLine(play, 0);
    for (int i = 0; i < presses; ++i) play.press(key);
    closeMenu(play);
  }
  play.press(SDLK_SPACE);  // the first message whole
  play.press(SDLK_SPACE);  // the second appears at the reader's rate
  play.wait(400);
  int end = lastInkColumn(0, 30);
  play.quit();
  return end;
}

TEST(Preferences, TheCharactersAppearAtTheRateSet) {
  int game = progressAfter(SDLK_UNKNOWN, 0);
  EXPECT_GT(progressAfter(SDLK_RIGHT, 2), game);
  EXPECT_LT(progressAfter(SDLK_LEFT, 2), game);
}

// A click on a line steps its value on, round from the highest to the lowest; Escape and a
// right click go back to the top menu.
TEST(Preferences, AClickStepsALineRoundAndCancelGoesBack) {
  writeGame(kOn);
  PlayDriver play;
  ASSERT_TRUE(play.start());
  ASSERT_NO_FATAL_FAILURE(openPreferences(play));
  TextBox* box = menu(play);
  int top = box->y;
  for (int j = 0; j < 2; ++j) top += box->lines[j]->h;
  int middle = top + box->lines[2]->h / 2;
  play.click(box->x + 20, middle);
  EXPECT_EQ(Mix_VolumeMusic(-1), 0) << "from the loudest round to silence";
  play.click(box->x + 20, middle);
  EXPECT_EQ(Mix_VolumeMusic(-1), 10 * 128 / 100);
  play.click(300, 300, SDL_BUTTON_RIGHT);
  play.frames(1);
  EXPECT_EQ(play.scenarioState(), stateTopMenu);
  EXPECT_EQ(menu(play)->lineCount, 4);
}

// Alt+Return while the screen shows, or a full screen the loop could not set, leaves the line
// showing the mode the window is in.
SDL_Surface* refuseFullScreen(int width, int height, int depth, Uint32 flags) {
  if (flags & SDL_FULLSCREEN) return nullptr;
  return SDL_SetVideoMode(width, height, depth, flags);
}

TEST(Preferences, TheFullScreenLineFollowsTheWindow) {
  writeGame(kOn);
  PlayDriver play;
  ASSERT_TRUE(play.start());
  ASSERT_NO_FATAL_FAILURE(openPreferences(play));
  const PreferencesScreen& screen = comforts(play)->preferences;
  play.press(SDLK_RETURN, KMOD_LALT);
  play.frames(1);
  EXPECT_EQ(fullScreen(), 1);
  EXPECT_EQ(screen.fullScreen, 1);
  play.press(SDLK_RETURN, KMOD_LALT);
  play.frames(1);
  EXPECT_EQ(screen.fullScreen, 0);
  setVideoModeFunction(refuseFullScreen);
  chooseLine(play, 4);
  play.press(SDLK_RIGHT);
  play.frames(1);
  EXPECT_EQ(fullScreen(), 0);
  EXPECT_EQ(screen.fullScreen, 0);
  setVideoModeFunction(nullptr);
  EXPECT_EQ(play.scenarioState(), statePreferences);
}

// Every value set comes back at the next start, read from Preferences.xml.
TEST(Preferences, TheValuesComeBackAtTheNextStart) {
  RoomyScreen roomy;
  writeGame(kOn);
  {
    PlayDriver play;
    ASSERT_TRUE(play.start());
    ASSERT_NO_FATAL_FAILURE(openPreferences(play));
    chooseLine(play, 0);
    play.press(SDLK_LEFT);  // 30 to 20
    play.press(SDLK_DOWN);
    play.press(SDLK_RIGHT);  // 1500 to 2000
    play.press(SDLK_DOWN);
    play.press(SDLK_LEFT);  // music 90
    play.press(SDLK_DOWN);
    play.press(SDLK_LEFT);
    play.press(SDLK_LEFT);  // sound 80
    play.press(SDLK_DOWN);
    play.press(SDLK_DOWN);
    play.press(SDLK_RIGHT);  // scale 2
    play.frames(1);
    play.quit();
  }
  PlayDriver again;
  ASSERT_TRUE(again.start());
  again.frames(2);
  EXPECT_EQ(comforts(again)->pace.charactersPerSecond, 20);
  EXPECT_EQ(comforts(again)->readOn.autoPause, 2000);
  EXPECT_EQ(Mix_VolumeMusic(-1), 90 * 128 / 100);
  EXPECT_EQ(Mix_Volume(-1, -1), 80 * 128 / 100);
  EXPECT_EQ(displaySurface()->w, 1280);
  EXPECT_EQ(fullScreen(), 0);
  again.quit();

  writeFile(kPreferencesPath, "<Preferences><FullScreen>1</FullScreen></Preferences>");
  PlayDriver full;
  ASSERT_TRUE(full.start());
  full.frames(2);
  EXPECT_EQ(fullScreen(), 1);
  EXPECT_NE(displaySurface()->flags & SDL_FULLSCREEN, 0U);
  EXPECT_EQ(comforts(full)->pace.charactersPerSecond, 30);
}

// The text speed and window scale keys change values of the screen too, and keep them there,
// so that the next start does not bring back what the screen set before.
TEST(Preferences, TheComfortKeysKeepWhatTheyChangeThere) {
  RoomyScreen roomy;
  writeFile(kPreferencesPath, "<Preferences><TextSpeed>20</TextSpeed></Preferences>");
  writeGame("<textSpeed>30</textSpeed><windowScale/><preferences/>");
  {
    PlayDriver play;
    ASSERT_TRUE(play.start());
    play.press(SDLK_EQUALS);  // 20 to 30
    play.press(SDLK_F10);
    play.frames(1);
    play.quit();
  }
  PlayDriver again;
  ASSERT_TRUE(again.start());
  again.frames(2);
  EXPECT_EQ(comforts(again)->pace.charactersPerSecond, 30);
  EXPECT_EQ(displaySurface()->w, 1280);
}

// Whatever stands in Preferences.xml, the play starts with the game's own settings where no
// value in range says otherwise, and the screen still works.
TEST(Preferences, ABrokenOrHostileFileChangesNothing) {
  RoomyScreen roomy;
  const std::string hostile[] = {
      "",
      "<Preferences>",
      std::string("\x00\xff\xfe<Pref", 9),
      "<Other><TextSpeed>90</TextSpeed></Other>",
      "<Preferences><TextSpeed>0</TextSpeed><AutoPause>-5</AutoPause>"
      "<MusicVolume>101</MusicVolume><SoundVolume>1e2</SoundVolume><FullScreen>2</FullScreen>"
      "<WindowScale>4</WindowScale></Preferences>",
      "<Preferences><TextSpeed>99999999999999999999999</TextSpeed><MusicVolume>50 50"
      "</MusicVolume><SoundVolume><b>5</b></SoundVolume><WindowScale></WindowScale>"
      "</Preferences>",
      "<Preferences><MusicVolume>20</MusicVolume><MusicVolume>30</MusicVolume></Preferences>",
      "<!DOCTYPE p [<!ENTITY a \"aaaaaaaaaa\"><!ENTITY b \"&a;&a;&a;&a;&a;&a;&a;&a;&a;&a;\">"
      "<!ENTITY c \"&b;&b;&b;&b;&b;&b;&b;&b;&b;&b;\"><!ENTITY d \"&c;&c;&c;&c;&c;&c;&c;&c;\">]>"
      "<Preferences><TextSpeed>&d;</TextSpeed></Preferences>",
      "<Preferences><TextSpeed>60</TextSpeed>" + std::string(40000, ' ') + "</Preferences>",
  };
  for (const std::string& bytes : hostile) {
    std::filesystem::remove_all(kPreferencesPath);
    writeFile(kPreferencesPath, bytes);
    writeGame(kOn);
    PlayDriver play;
    ASSERT_TRUE(play.start()) << bytes.substr(0, 80);
    play.frames(2);
    EXPECT_EQ(comforts(play)->pace.charactersPerSecond, 30) << bytes.substr(0, 80);
    EXPECT_EQ(comforts(play)->readOn.autoPause, 1500) << bytes.substr(0, 80);
    EXPECT_EQ(Mix_VolumeMusic(-1), 128) << bytes.substr(0, 80);
    EXPECT_EQ(Mix_Volume(-1, -1), 128) << bytes.substr(0, 80);
    EXPECT_EQ(displaySurface()->w, 640) << bytes.substr(0, 80);
    EXPECT_EQ(fullScreen(), 0) << bytes.substr(0, 80);
    ASSERT_NO_FATAL_FAILURE(openPreferences(play));
    chooseLine(play, 2);
    play.press(SDLK_LEFT);
    EXPECT_EQ(Mix_VolumeMusic(-1), 90 * 128 / 100) << bytes.substr(0, 80);
    play.quit();
  }
  // A folder in the file's place can be neither read nor replaced: the value still acts.
  std::filesystem::remove_all(kPreferencesPath);
  std::filesystem::create_directory(kPreferencesPath);
  PlayDriver play;
  ASSERT_TRUE(play.start());
  ASSERT_NO_FATAL_FAILURE(openPreferences(play));
  chooseLine(play, 3);
  play.press(SDLK_LEFT);
  EXPECT_EQ(Mix_Volume(-1, -1), 90 * 128 / 100);
  EXPECT_TRUE(std::filesystem::is_directory(kPreferencesPath));
}

// The window scale of an earlier play's WindowScale.xml stands where Preferences.xml holds no
// scale of its own, also when the game does not switch the window scale key on.
TEST(Preferences, AnEarlierWindowScaleIsReadWhereTheFileHoldsNone) {
  RoomyScreen roomy;
  struct Case {
    const char* preferences;  // null: no file
    int width;
  };
  for (Case c :
       {Case{nullptr, 1280}, Case{"<Preferences><TextSpeed>50</TextSpeed></Preferences>", 1280},
        Case{"<Preferences><WindowScale>3</WindowScale></Preferences>", 1920},
        Case{"<Preferences><WindowScale>1</WindowScale></Preferences>", 640}}) {
    std::filesystem::remove(kPreferencesPath);
    if (c.preferences) writeFile(kPreferencesPath, c.preferences);
    writeFile("WindowScale.xml", "<WindowScale>2</WindowScale>");
    writeGame(kOn);
    PlayDriver play;
    ASSERT_TRUE(play.start());
    play.frames(2);
    EXPECT_EQ(displaySurface()->w, c.width) << (c.preferences ? c.preferences : "no file");
    play.quit();
  }
}

void noWait(int) {}

// Each allocation and each guarded library call failing in turn, once and from then on, while
// the comforts are made and the screen is used: the play goes on.
TEST(PreferencesShortMemory, AFailureLosesAtMostTheFileAndThePlayGoesOn) {
  writeGame(kOn);
  writeFile(kPreferencesPath, "<Preferences><TextSpeed>60</TextSpeed></Preferences>");
  PlayDriver play;
  ASSERT_TRUE(play.start());
  ASSERT_NO_FATAL_FAILURE(openPreferences(play));
  setIdleWaitFunction(noWait);
  ScenarioTask* data = play.scenario();
  auto* original = data->extras;
  FaultsOff faultsOff;
  forEachFault([&](FaultSource source, FaultMode mode) {
    SweepResult result = sweepFaults(
        source, mode,
        [&](long) {
          data->extras = createReaderComforts(
              data, static_cast<LayerManager*>(engineGet(EngineSlotLayerManager)));
          if (!data->extras) return;
          play.press(SDLK_DOWN);
          play.press(SDLK_RIGHT);
          play.press(SDLK_DOWN);
          play.press(SDLK_LEFT);
          play.press(SDLK_ESCAPE);
          play.frames(1);
          play.press(SDLK_UP);
          play.press(SDLK_RETURN);
          play.frames(1);
        },
        [&](long nth, bool) {
          ASSERT_EQ(play.scenarioState(), statePreferences)
              << faultSourceName(source) << " " << nth << " " << faultModeName(mode);
          destroyReaderComforts(readerComforts(data));
          data->extras = original;
        });
    EXPECT_TRUE(result.finished) << faultSourceName(source) << " " << faultModeName(mode);
    EXPECT_GT(result.failedRuns, 5) << faultSourceName(source) << " " << faultModeName(mode);
  });
  setIdleWaitFunction(nullptr);
  play.press(SDLK_DOWN);
  play.press(SDLK_RIGHT);
  closeMenu(play);
  play.press(SDLK_SPACE);
  EXPECT_TRUE(play.running());
  EXPECT_EQ(play.scenarioState(), stateWaitReader);
}

}  // namespace
