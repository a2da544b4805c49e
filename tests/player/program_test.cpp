// The program entry and main loop with the engine wired together as the program wires it: the real
// game archives and layer manager behind the context, so the tests live with the layer that does
// the wiring.
#include "core/program.h"

#include <SDL/SDL.h>
#include <SDL/SDL_mixer.h>
#include <SDL/SDL_ttf.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "core/engine_alloc.h"
#include "core/engine_context.h"
#include "core/engine_random.h"
#include "core/input.h"
#include "core/scheduler.h"
#include "play/pixels.h"
#include "player/engine_wiring.h"
#include "presentation/layer_manager.h"
#include "support/files.h"

namespace {

// The input code each frame saw, recorded by the head task.
std::vector<int> seen;

void recordInput(Task*) { seen.push_back(currentInput()); }
void doNothing(Task*) {}

SDL_Event keyEvent(int sym, Uint8 type = SDL_KEYDOWN) {
  SDL_Event e = {};
  e.type = type;
  e.key.type = type;
  e.key.state = type == SDL_KEYDOWN ? SDL_PRESSED : SDL_RELEASED;
  e.key.keysym.sym = static_cast<SDLKey>(sym);
  return e;
}

SDL_Event motionEvent(int x, int y) {
  SDL_Event e = {};
  e.type = SDL_MOUSEMOTION;
  e.motion.x = static_cast<Uint16>(x);
  e.motion.y = static_cast<Uint16>(y);
  return e;
}

SDL_Event buttonEvent(int button, int x, int y, Uint8 type = SDL_MOUSEBUTTONDOWN) {
  SDL_Event e = {};
  e.type = type;
  e.button.button = static_cast<Uint8>(button);
  e.button.state = type == SDL_MOUSEBUTTONDOWN ? SDL_PRESSED : SDL_RELEASED;
  e.button.x = static_cast<Uint16>(x);
  e.button.y = static_cast<Uint16>(y);
  return e;
}

SDL_Event plainEvent(Uint8 type) {
  SDL_Event e = {};
  e.type = type;
  return e;
}

void push(const std::vector<SDL_Event>& events) {
  for (SDL_Event e : events) ASSERT_EQ(SDL_PushEvent(&e), 0);
}

class ProgramTest : public ::testing::Test {
 protected:
  void SetUp() override {
    seen.clear();
    resetInput();
    wireEngine();
    setBuiltInOperations(recordInput, doNothing);
  }
  void TearDown() override {
    if (started_) shutdownEngine();
    SDL_SetModState(KMOD_NONE);
    setBuiltInOperations(nullptr, nullptr);
    setVideoModeFunction(nullptr);
  }
  void start() {
    ASSERT_EQ(startEngine(), 0);
    started_ = true;
  }
  bool started_ = false;
};

struct DrainCase {
  const char* name;
  std::vector<SDL_Event> events;
  int expected;
};

TEST_F(ProgramTest, LastEventOfADrainIsSeenByExactlyOneFrame) {
  start();
  const DrainCase cases[] = {
      {"key then motion", {keyEvent(SDLK_SPACE), motionEvent(10, 20)}, InputPointerMove},
      {"motion then key", {motionEvent(10, 20), keyEvent(SDLK_SPACE)}, InputAdvance},
      {"b leaves the earlier code", {keyEvent(SDLK_ESCAPE), keyEvent('b')}, InputCancel},
      {"release changes nothing",
       {keyEvent(SDLK_ESCAPE), keyEvent(SDLK_SPACE, SDL_KEYUP)},
       InputCancel},
      {"middle button changes nothing", {keyEvent(SDLK_SPACE), buttonEvent(2, 1, 1)}, InputAdvance},
      {"button release changes nothing",
       {keyEvent(SDLK_RETURN), buttonEvent(1, 1, 1, SDL_MOUSEBUTTONUP)},
       InputDecide},
      {"expose changes nothing", {keyEvent('a'), plainEvent(SDL_VIDEOEXPOSE)}, 'a'},
      {"left click", {keyEvent(SDLK_SPACE), buttonEvent(1, 30, 40)}, InputClick},
      {"right click", {buttonEvent(3, 50, 60)}, InputRightClick},
  };
  for (const DrainCase& c : cases) {
    SCOPED_TRACE(c.name);
    seen.clear();
    push(c.events);
    EXPECT_EQ(mainLoopStep(), 0);
    EXPECT_EQ(mainLoopStep(), 0);
    EXPECT_EQ(seen, (std::vector<int>{c.expected, InputNone}));
  }
  EXPECT_EQ(pointerX(), 50);
  EXPECT_EQ(pointerY(), 60);
}

TEST_F(ProgramTest, ManyEventsAreAllHandledBeforeTheNextFrame) {
  start();
  std::vector<SDL_Event> motions;
  for (int i = 0; i < 100; ++i) motions.push_back(motionEvent(i, 2 * i));
  push(motions);
  EXPECT_EQ(mainLoopStep(), 0);
  EXPECT_EQ(seen, (std::vector<int>{InputPointerMove}));
  EXPECT_EQ(pointerX(), 99);
  EXPECT_EQ(pointerY(), 198);
}

// A code set outside a drain stays until a drain with any event at all ends with a frame.
TEST_F(ProgramTest, AnyEventCountsAsSeenAndClearsTheCodeAfterTheFrame) {
  start();
  const DrainCase cases[] = {
      {"no event keeps the code", {}, InputCancel},
      {"key release", {keyEvent(SDLK_SPACE, SDL_KEYUP)}, InputNone},
      {"key without a code", {keyEvent(SDLK_F1)}, InputNone},
      {"expose", {plainEvent(SDL_VIDEOEXPOSE)}, InputNone},
      {"middle button", {buttonEvent(2, 0, 0)}, InputNone},
  };
  for (const DrainCase& c : cases) {
    SCOPED_TRACE(c.name);
    seen.clear();
    translateKey(SDLK_ESCAPE);
    push(c.events);
    EXPECT_EQ(mainLoopStep(), 0);
    EXPECT_EQ(mainLoopStep(), 0);
    EXPECT_EQ(seen, (std::vector<int>{InputCancel, c.expected}));
    clearInput();
  }
}

TEST_F(ProgramTest, AltF4EndsTheLoopWithoutAFrame) {
  start();
  SDL_SetModState(KMOD_RALT);
  push({keyEvent(SDLK_F4)});
  EXPECT_EQ(mainLoopStep(), 1);
  EXPECT_TRUE(seen.empty());
  EXPECT_EQ(currentInput(), InputNone);
  // F4 without Alt is just a key without a code.
  SDL_SetModState(KMOD_NONE);
  push({keyEvent(SDLK_F4)});
  EXPECT_EQ(mainLoopStep(), 0);
}

TEST_F(ProgramTest, QuitEventEndsTheLoop) {
  start();
  push({keyEvent(SDLK_SPACE), plainEvent(SDL_QUIT), keyEvent(SDLK_ESCAPE)});
  EXPECT_EQ(mainLoopStep(), 1);
  EXPECT_TRUE(seen.empty());
}

bool windowIsFullScreen() {
  return displaySurface() && (displaySurface()->flags & SDL_FULLSCREEN) != 0;
}

TEST_F(ProgramTest, AltReturnTogglesFullScreenAndGivesNoCode) {
  start();
  EXPECT_EQ(fullScreen(), 0);
  EXPECT_FALSE(windowIsFullScreen());
  SDL_SetModState(KMOD_LALT);
  push({keyEvent(SDLK_RETURN)});
  EXPECT_EQ(mainLoopStep(), 0);
  EXPECT_EQ(seen, (std::vector<int>{InputNone}));
  EXPECT_EQ(fullScreen(), 1);
  EXPECT_TRUE(windowIsFullScreen());
  EXPECT_EQ(displaySurface()->w, 640);
  EXPECT_EQ(displaySurface()->h, 480);
  push({keyEvent(SDLK_RETURN)});
  EXPECT_EQ(mainLoopStep(), 0);
  EXPECT_EQ(fullScreen(), 0);
  EXPECT_FALSE(windowIsFullScreen());
}

int modesSet = 0;
SDL_Surface* countModes(int width, int height, int depth, Uint32 flags) {
  ++modesSet;
  return SDL_SetVideoMode(width, height, depth, flags);
}

// A mode asked for during a frame is set after it, once; asking for the mode the window is in
// sets no mode at all.
TEST_F(ProgramTest, AskedFullScreenIsSetAfterTheFrameOnce) {
  start();
  modesSet = 0;
  setVideoModeFunction(countModes);
  requestFullScreen(false);
  EXPECT_EQ(mainLoopStep(), 0);
  EXPECT_EQ(modesSet, 0);
  requestFullScreen(true);
  EXPECT_EQ(fullScreen(), 0);
  EXPECT_EQ(mainLoopStep(), 0);
  EXPECT_EQ(fullScreen(), 1);
  EXPECT_TRUE(windowIsFullScreen());
  EXPECT_EQ(mainLoopStep(), 0);
  EXPECT_EQ(modesSet, 1);
  requestFullScreen(false);
  EXPECT_EQ(mainLoopStep(), 0);
  EXPECT_FALSE(windowIsFullScreen());
  EXPECT_EQ(modesSet, 2);
  setVideoModeFunction(nullptr);
}

SDL_Surface* refuseFullScreen(int width, int height, int depth, Uint32 flags) {
  if (flags & SDL_FULLSCREEN) return nullptr;
  return SDL_SetVideoMode(width, height, depth, flags);
}

SDL_Surface* refuseEveryMode(int, int, int, Uint32) { return nullptr; }

TEST_F(ProgramTest, FailedToggleSetsTheOldModeAgain) {
  start();
  SDL_SetModState(KMOD_LALT);
  setVideoModeFunction(refuseFullScreen);
  push({keyEvent(SDLK_RETURN)});
  EXPECT_EQ(mainLoopStep(), 0);
  EXPECT_EQ(fullScreen(), 0);
  ASSERT_NE(displaySurface(), nullptr);
  EXPECT_FALSE(windowIsFullScreen());
  EXPECT_EQ(displaySurface()->w, 640);

  // With no mode at all there is no window surface, and expose events show nothing.
  setVideoModeFunction(refuseEveryMode);
  push({keyEvent(SDLK_RETURN), plainEvent(SDL_VIDEOEXPOSE)});
  EXPECT_EQ(mainLoopStep(), 0);
  EXPECT_EQ(displaySurface(), nullptr);
  EXPECT_EQ(fullScreen(), 0);

  // A later toggle that succeeds brings the window back.
  setVideoModeFunction(nullptr);
  push({keyEvent(SDLK_RETURN)});
  EXPECT_EQ(mainLoopStep(), 0);
  EXPECT_EQ(fullScreen(), 1);
  EXPECT_TRUE(windowIsFullScreen());
}

SDL_Event motionEvent(int x, int y, int xrel, int yrel) {
  SDL_Event e = motionEvent(x, y);
  e.motion.xrel = static_cast<Sint16>(xrel);
  e.motion.yrel = static_cast<Sint16>(yrel);
  return e;
}

// A mode change makes motion events of its own: SDL puts the pointer back at its place in
// the moved window and reports it again at the new scale, in the same drain as the key.
// They are no movement of the reader's: the drain of Alt+Return gives no code at all.
TEST_F(ProgramTest, MotionsOfTheModeChangeGiveNoCode) {
  start();
  SDL_SetModState(KMOD_LALT);
  const DrainCase cases[] = {
      {"place kept in the moved window",
       {keyEvent(SDLK_RETURN), motionEvent(100, 100), motionEvent(0, 0, -192, -144)},
       InputNone},
      {"rescaled place", {keyEvent(SDLK_RETURN), motionEvent(62, 62)}, InputNone},
  };
  for (const DrainCase& c : cases) {
    SCOPED_TRACE(c.name);
    seen.clear();
    push(c.events);
    EXPECT_EQ(mainLoopStep(), 0);
    EXPECT_EQ(seen, (std::vector<int>{c.expected}));
  }
  // Later drains: the place the change reported last is still no movement; the first motion
  // elsewhere is the reader's, and from then on every motion counts again.
  seen.clear();
  push({motionEvent(62, 62)});
  EXPECT_EQ(mainLoopStep(), 0);
  push({motionEvent(10, 20, -52, -42)});
  EXPECT_EQ(mainLoopStep(), 0);
  push({motionEvent(10, 20)});
  EXPECT_EQ(mainLoopStep(), 0);
  EXPECT_EQ(seen, (std::vector<int>{InputNone, InputPointerMove, InputPointerMove}));
  EXPECT_EQ(pointerX(), 10);
  EXPECT_EQ(pointerY(), 20);
}

TEST_F(ProgramTest, BackInAWindowThePointerIsNotGrabbed) {
  start();
  SDL_SetModState(KMOD_LALT);
  push({keyEvent(SDLK_RETURN)});
  EXPECT_EQ(mainLoopStep(), 0);
  ASSERT_EQ(fullScreen(), 1);
  push({keyEvent(SDLK_RETURN)});
  EXPECT_EQ(mainLoopStep(), 0);
  ASSERT_EQ(fullScreen(), 0);
  EXPECT_EQ(SDL_WM_GrabInput(SDL_GRAB_QUERY), SDL_GRAB_OFF);
}

TEST_F(ProgramTest, ExposeCopiesTheFinishedPictureToTheWindow) {
  start();
  SDL_Surface* window = displaySurface();
  SDL_Surface* picture =
      SDL_CreateRGBSurface(SDL_SWSURFACE, 640, 480, 32, 0xFF0000, 0xFF00, 0xFF, 0);
  SDL_FillRect(picture, nullptr, SDL_MapRGB(picture->format, 200, 100, 50));
  SDL_FillRect(window, nullptr, SDL_MapRGB(window->format, 0, 0, 0));
  LayerManager stand = {};
  stand.screenSurface = picture;
  void* real = engineGet(EngineSlotLayerManager);
  engineSet(&stand, EngineSlotLayerManager);

  EXPECT_EQ(mainLoopStep(), 0);  // without an expose event nothing is copied
  EXPECT_EQ(rawPixel(window, 639, 479), SDL_MapRGB(window->format, 0, 0, 0));
  push({plainEvent(SDL_VIDEOEXPOSE)});
  EXPECT_EQ(mainLoopStep(), 0);
  EXPECT_EQ(rawPixel(window, 0, 0), SDL_MapRGB(window->format, 200, 100, 50));
  EXPECT_EQ(rawPixel(window, 639, 479), SDL_MapRGB(window->format, 200, 100, 50));

  engineSet(real, EngineSlotLayerManager);
  SDL_FreeSurface(picture);
}

// The new window starts black, and nothing else would show the picture before it changes.
TEST_F(ProgramTest, ToggleShowsThePictureAtOnce) {
  start();
  SDL_Surface* picture =
      SDL_CreateRGBSurface(SDL_SWSURFACE, 640, 480, 32, 0xFF0000, 0xFF00, 0xFF, 0);
  SDL_FillRect(picture, nullptr, SDL_MapRGB(picture->format, 200, 100, 50));
  LayerManager stand = {};
  stand.screenSurface = picture;
  void* real = engineGet(EngineSlotLayerManager);
  engineSet(&stand, EngineSlotLayerManager);

  SDL_SetModState(KMOD_LALT);
  for (int full : {1, 0}) {
    SCOPED_TRACE(full ? "full screen" : "window");
    push({keyEvent(SDLK_RETURN)});
    EXPECT_EQ(mainLoopStep(), 0);
    ASSERT_EQ(fullScreen(), full);
    SDL_Surface* window = displaySurface();
    EXPECT_EQ(rawPixel(window, 0, 0), SDL_MapRGB(window->format, 200, 100, 50));
    EXPECT_EQ(rawPixel(window, 639, 479), SDL_MapRGB(window->format, 200, 100, 50));
  }

  engineSet(real, EngineSlotLayerManager);
  SDL_FreeSurface(picture);
}

bool exposeWaiting() {
  SDL_Event e;
  return SDL_PeepEvents(&e, 1, SDL_PEEKEVENT, SDL_VIDEOEXPOSEMASK) == 1;
}

TEST_F(ProgramTest, TailAsksForANewPictureToBeShown) {
  setBuiltInOperations(recordInput, startPresenting);
  start();
  auto* manager = static_cast<LayerManager*>(engineGet(EngineSlotLayerManager));
  ASSERT_NE(manager, nullptr);
  EXPECT_EQ(mainLoopStep(), 0);  // the tail's first frame only installs the presenter
  EXPECT_EQ(mainLoopStep(), 0);  // nothing to show yet
  EXPECT_FALSE(exposeWaiting());
  ASSERT_NE(createLayer(manager, false, false, 0, 0, 640, 480, 10), nullptr);
  EXPECT_EQ(mainLoopStep(), 0);  // the new layer changes the picture
  EXPECT_TRUE(exposeWaiting());
  EXPECT_EQ(mainLoopStep(), 0);  // shown, and nothing changed since
  EXPECT_FALSE(exposeWaiting());
}

TEST_F(ProgramTest, WithoutEngineContextOneFrameRunsAndTheLoopEnds) {
  failAllocation(1, true);
  start();
  failAllocation(0);
  EXPECT_TRUE(engineAbsent());
  EXPECT_EQ(mainLoopStep(), 1);
  EXPECT_EQ(seen.size(), 1u);
}

// The two readings may fall on either side of a second boundary (a slow start-up, under a
// sanitizer, crosses several), so every pair of seconds between the test's own readings is a
// possible seed, and one of them must give the draws.
TEST_F(ProgramTest, SeedsTheRandomGeneratorWithTheProductOfTwoClockReadings) {
  auto before = static_cast<uint32_t>(time(nullptr));
  start();
  int drawn[4];
  for (int& d : drawn) d = engineRandom();
  auto after = static_cast<uint32_t>(time(nullptr));
  shutdownEngine();
  started_ = false;
  ASSERT_LE(after - before, 60u);
  bool found = false;
  for (uint32_t first = before; first <= after && !found; ++first) {
    for (uint32_t second = first; second <= after && !found; ++second) {
      seedEngineRandom(first * second);
      found = true;
      for (int d : drawn) found = found && engineRandom() == d;
    }
  }
  EXPECT_TRUE(found) << "no product of two seconds between " << before << " and " << after;
}

// What a task's finish operation found still open at shutdown.
struct OpenAtFinish {
  bool audio, window, fonts, sdl, context;
};
std::vector<std::string> finishOrder;
OpenAtFinish atTaskFinish, atHeadFinish;

OpenAtFinish whatIsOpen() {
  int frequency, channels;
  Uint16 format;
  return {Mix_QuerySpec(&frequency, &format, &channels) != 0, SDL_GetVideoSurface() != nullptr,
          TTF_WasInit() != 0, SDL_WasInit(SDL_INIT_VIDEO | SDL_INIT_AUDIO) != 0, !engineAbsent()};
}

void taskFinish(Task*) {
  finishOrder.emplace_back("task");
  atTaskFinish = whatIsOpen();
}

void headFinish(Task* head) {
  finishOrder.emplace_back("head");
  atHeadFinish = whatIsOpen();
  destroyEngineContext(head);
}

// On the first frame: a task to watch the shutdown, then Alt+F4 as the reader would press it.
void pressAltF4(Task* head) {
  addTask(head, doNothing, taskFinish, 2);
  head->onFinish = headFinish;
  SDL_SetModState(KMOD_LALT);
  SDL_Event key = keyEvent(SDLK_F4);
  SDL_PushEvent(&key);
  setTaskFrame(head, doNothing);
}

TEST_F(ProgramTest, AltF4ShutsDownInOrderWithStatusZero) {
  finishOrder.clear();
  setBuiltInOperations(pressAltF4, doNothing);
  EXPECT_EQ(runProgram(), 0);
  EXPECT_EQ(finishOrder, (std::vector<std::string>{"task", "head"}));
  for (const OpenAtFinish& open : {atTaskFinish, atHeadFinish}) {
    EXPECT_TRUE(open.audio);
    EXPECT_TRUE(open.window);
    EXPECT_TRUE(open.fonts);
    EXPECT_TRUE(open.sdl);
  }
  EXPECT_TRUE(atTaskFinish.context);
  EXPECT_FALSE(whatIsOpen().audio);
  EXPECT_FALSE(whatIsOpen().fonts);
  EXPECT_FALSE(whatIsOpen().sdl);
  EXPECT_TRUE(engineAbsent());
  EXPECT_EQ(displaySurface(), nullptr);
}

// Sets an environment variable for one scope.
class ScopedEnv {
 public:
  ScopedEnv(const char* name, const char* value) : name_(name) {
    const char* old = getenv(name);
    had_ = old != nullptr;
    if (had_) old_ = old;
    setenv(name, value, 1);
  }
  ~ScopedEnv() {
    if (had_) {
      setenv(name_, old_.c_str(), 1);
    } else {
      unsetenv(name_);
    }
  }

 private:
  const char* name_;
  bool had_;
  std::string old_;
};

int runQuietly(std::string* output) {
  ::testing::internal::CaptureStdout();
  ::testing::internal::CaptureStderr();
  int status = runProgram();
  *output = ::testing::internal::GetCapturedStdout() + ::testing::internal::GetCapturedStderr();
  return status;
}

TEST_F(ProgramTest, StartUpFailuresEndWithStatusOneAndNoMessage) {
  std::string output;
  {
    SCOPED_TRACE("no video mode");
    setVideoModeFunction(refuseEveryMode);
    EXPECT_EQ(runQuietly(&output), 1);
    EXPECT_EQ(output, "");
    setVideoModeFunction(nullptr);
  }
  {
    SCOPED_TRACE("no video driver");
    ScopedEnv driver("SDL_VIDEODRIVER", "no-such-driver");
    EXPECT_EQ(runQuietly(&output), 1);
    EXPECT_EQ(output, "");
  }
  {
    SCOPED_TRACE("no audio device");
    // The disk driver opens its file only when the device is opened.
    ScopedEnv driver("SDL_AUDIODRIVER", "disk");
    ScopedEnv file("SDL_DISKAUDIOFILE", "no-such-folder/audio.raw");
    EXPECT_EQ(runQuietly(&output), 1);
    EXPECT_EQ(output, "");
  }
  EXPECT_EQ(TTF_WasInit(), 0);
  EXPECT_EQ(SDL_WasInit(SDL_INIT_EVERYTHING), 0u);
  EXPECT_TRUE(seen.empty());
}

SDL_Surface* refuseWithAReason(int, int, int, Uint32) {
  SDL_SetError("refused by the test");
  return nullptr;
}

struct LogCase {
  const char* name;
  VideoModeFunction setMode;
  std::vector<std::pair<const char*, const char*>> environment;
  const char* line;  // the start of the one line expected
};

TEST_F(ProgramTest, WithTheLogOnEachFailedStepSaysWhyInOneLine) {
  ScopedEnv log("TIRNEL_LOG", "1");
  const LogCase cases[] = {
      {"no video mode",
       refuseWithAReason,
       {},
       "tirnel: cannot open the 640x480 window: refused by the test\n"},
      {"no video driver",
       nullptr,
       {{"SDL_VIDEODRIVER", "no-such-driver"}},
       "tirnel: cannot open the display: "},
      {"no audio driver",
       nullptr,
       {{"SDL_AUDIODRIVER", "no-such-driver"}},
       "tirnel: cannot open the audio device: "},
      // The disk driver opens its file only when the device is opened.
      {"no audio device",
       nullptr,
       {{"SDL_AUDIODRIVER", "disk"}, {"SDL_DISKAUDIOFILE", "no-such-folder/audio.raw"}},
       "tirnel: cannot open the audio device: "},
  };
  for (const LogCase& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<std::unique_ptr<ScopedEnv>> environment;
    for (const auto& [name, value] : c.environment) {
      environment.push_back(std::make_unique<ScopedEnv>(name, value));
    }
    setVideoModeFunction(c.setMode);
    std::string output;
    EXPECT_EQ(runQuietly(&output), 1);
    EXPECT_EQ(output.rfind(c.line, 0), 0u) << output;
    EXPECT_EQ(std::count(output.begin(), output.end(), '\n'), 1) << output;
    EXPECT_NE(output.substr(std::min(output.size(), std::strlen(c.line))), "\n")
        << "no reason given: " << output;
  }
  ScopedEnv off("TIRNEL_LOG", "0");
  setVideoModeFunction(refuseWithAReason);
  std::string output;
  EXPECT_EQ(runQuietly(&output), 1);
  EXPECT_EQ(output, "") << "TIRNEL_LOG=0 is off";
}

// Without a face the engine runs on, showing no text, and the log names the file it tried.
TEST_F(ProgramTest, WithTheLogOnAFontThatDoesNotOpenIsNamed) {
  ScopedEnv log("TIRNEL_LOG", "1");
  writeFile("not-a-font.ttf", "these bytes are no font");
  char full[4096];
  ASSERT_NE(realpath("not-a-font.ttf", full), nullptr);
  ScopedEnv font("TIRNEL_FONT", full);
  ::testing::internal::CaptureStderr();
  start();
  std::string output = ::testing::internal::GetCapturedStderr();
  std::string expected =
      std::string("tirnel: cannot open the font ") + full + ", so the text stays hidden: ";
  EXPECT_EQ(output.rfind(expected, 0), 0u) << output;
  EXPECT_EQ(std::count(output.begin(), output.end(), '\n'), 1) << output;
}

TEST_F(ProgramTest, WithTheLogOnAGoodStartSaysNothing) {
  ScopedEnv log("TIRNEL_LOG", "1");
  ::testing::internal::CaptureStderr();
  start();
  EXPECT_EQ(::testing::internal::GetCapturedStderr(), "");
}

TEST_F(ProgramTest, ChoosesTheSoftwarePathUnlessTheUserChoseOne) {
  ScopedEnv driver("SDL_RENDER_DRIVER", "");
  unsetenv("SDL_RENDER_DRIVER");
  ScopedEnv framebuffer("SDL_FRAMEBUFFER_ACCELERATION", "1");
  start();
  EXPECT_STREQ(getenv("SDL_RENDER_DRIVER"), "software");
  EXPECT_STREQ(getenv("SDL_FRAMEBUFFER_ACCELERATION"), "1");
}

}  // namespace
