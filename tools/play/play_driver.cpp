/*
 * Runs the engine one main loop pass at a time inside the calling process and feeds it input
 * through SDL's event queue. press, click and move queue events and then call frames, which steps
 * the loop, moves the fake clock and shuts the engine down once a pass reports the end. running_
 * ties this together: start sets it, frames clears it, and while it is false no pass runs. The
 * reading methods fetch their state anew on each call, so they follow a scenario as it starts and
 * ends.
 */
#include "play/play_driver.h"

#include <algorithm>

#include <cstddef>

#include "core/engine_clock.h"
#include "core/engine_context.h"
#include "core/input.h"
#include "core/program.h"
#include "core/scheduler.h"
#include "play/pixels.h"
#include "play/text_lines.h"
#include "player/engine_wiring.h"
#include "player/scenario_task.h"
#include "presentation/layer_manager.h"
#include "presentation/text_box.h"
#include "script/execution.h"
#include "script/script_context.h"

namespace {

constexpr uint32_t kPassMilliseconds = 5;
constexpr uint32_t kWaitStep = 30;
constexpr int kScenarioPriority = 2;

}  // namespace

PlayDriver::~PlayDriver() {
  if (running_) quit();
}

bool PlayDriver::start() {
  useFakeClock(1000);
  resetInput();
  SDL_SetModState(KMOD_NONE);
  wireEngine();
  if (startEngine() != 0) return false;
  // Must come before frames, which runs no pass while this is false; after a failed start-up it
  // stays false, so the destructor does not call quit.
  running_ = true;
  // The scenario starts in the first frame, the second composes the picture and asks for it
  // to be shown, and the third pass copies it to the window.
  frames(3);
  return true;
}

void PlayDriver::frames(int count) {
  for (int i = 0; i < count && running_; ++i) {
    if (mainLoopStep() != 0) {
      shutdownEngine();
      running_ = false;
    }
    advanceFakeTicks(kPassMilliseconds);
  }
}

// wait(70) takes steps of 30, 30 and 10 ms, the clock moving 25 ms before the first pass and 5
// after it. A remainder below 5 ms still costs a full pass, so wait(62) moves the clock by 65.
void PlayDriver::wait(uint32_t milliseconds) {
  uint32_t waited = 0;
  while (waited < milliseconds && running_) {
    uint32_t step = std::min(kWaitStep, milliseconds - waited);
    if (step > kPassMilliseconds) advanceFakeTicks(step - kPassMilliseconds);
    frames(1);  // the pass itself moves the clock on by its 5 ms
    waited += std::max(step, kPassMilliseconds);
  }
}

void PlayDriver::push(const SDL_Event& event) {
  SDL_Event copy = event;
  SDL_PushEvent(&copy);
}

// Sets SDL's modifier state as well as the event's own, since a pushed event does not change that
// state; the old state returns only after the pass that handles both events.
void PlayDriver::press(SDLKey key, int modifiers) {
  SDLMod held = SDL_GetModState();
  SDL_SetModState(static_cast<SDLMod>(modifiers));
  SDL_Event event = {};
  event.type = SDL_KEYDOWN;
  event.key.state = SDL_PRESSED;
  event.key.keysym.sym = key;
  event.key.keysym.mod = static_cast<SDLMod>(modifiers);
  push(event);
  event.type = SDL_KEYUP;
  event.key.state = SDL_RELEASED;
  push(event);
  frames(1);
  SDL_SetModState(held);
}

void PlayDriver::click(int x, int y, int button, int modifiers) {
  SDLMod held = SDL_GetModState();
  SDL_SetModState(static_cast<SDLMod>(modifiers));
  SDL_Event event = {};
  event.type = SDL_MOUSEBUTTONDOWN;
  event.button.button = static_cast<Uint8>(button);
  event.button.state = SDL_PRESSED;
  event.button.x = static_cast<Uint16>(x);
  event.button.y = static_cast<Uint16>(y);
  push(event);
  event.type = SDL_MOUSEBUTTONUP;
  event.button.state = SDL_RELEASED;
  push(event);
  frames(1);
  SDL_SetModState(held);
}

void PlayDriver::move(int x, int y) {
  SDL_Event event = {};
  event.type = SDL_MOUSEMOTION;
  event.motion.x = static_cast<Uint16>(x);
  event.motion.y = static_cast<Uint16>(y);
  push(event);
  frames(1);
}

void PlayDriver::hold(int modifiers) { SDL_SetModState(static_cast<SDLMod>(modifiers)); }

// The running_ check makes a repeated call do nothing, as when the destructor follows a script's
// own quit. The loop lets the engine take more than one pass to end.
void PlayDriver::quit() {
  if (!running_) return;
  SDL_SetModState(KMOD_NONE);
  // Nobody is asked: the play's own end writes what it keeps and takes the handler away.
  setQuitRequestHandler(nullptr, nullptr);
  SDL_Event event = {};
  event.type = SDL_QUIT;
  push(event);
  while (running_) frames(1);
}

void PlayDriver::close() {
  SDL_Event event = {};
  event.type = SDL_QUIT;
  push(event);
  frames(1);
}

Rgb PlayDriver::screenPixel(int x, int y) const {
  return pixelAt(static_cast<SDL_Surface*>(engineGet(EngineSlotScreen)), x, y);
}

Rgb PlayDriver::windowPixel(int x, int y) const { return pixelAt(displaySurface(), x, y); }

std::string PlayDriver::caption() const {
  char* title = nullptr;
  char* icon = nullptr;
  SDL_WM_GetCaption(&title, &icon);
  return title ? title : "";
}

std::vector<std::string> PlayDriver::messageLines() const {
  ScenarioTask* task = scenario();
  auto* manager = static_cast<LayerManager*>(engineGet(EngineSlotLayerManager));
  if (!task || !manager || task->script->messageKind != MessageSentence) return {};
  return layoutLines(manager->font, messageText(task->script), task->messageBox->width);
}

namespace {

// Takes the first active task with priority 2; the unchecked cast of userData in scenario relies
// on that priority marking the scenario's task.
const Task* scenarioTask() {
  const TaskScheduler* tasks = scheduler();
  for (const Task* task = tasks->head; task; task = task->next) {
    if (task->state == TaskActive && task->priority == kScenarioPriority) return task;
  }
  return nullptr;
}

}  // namespace

ScenarioTask* PlayDriver::scenario() const {
  const Task* task = scenarioTask();
  return task ? static_cast<ScenarioTask*>(task->userData) : nullptr;
}

void (*PlayDriver::scenarioState() const)(Task*) {
  const Task* task = scenarioTask();
  return task ? task->onFrame : nullptr;
}
