// Everything the comforts do is time or a key. A message shown is kept for the backlog, noted
// as read, and starts to appear, whole at once when Ctrl skips a message read before; once it
// shows whole the click marker blinks after it and auto mode counts its pause from then. The
// order of a reading frame matters: the appearing text catches up with the clock first, then
// a comfort key acts, then skipping moves on, then a click shows the rest of an appearing
// message, then auto mode moves on, and only then does the marker blink. Before all of them,
// the first reading frame of a stop keeps it for rollback, as a save at that moment would.
#include "player/reader_comforts.h"

#include <SDL/SDL.h>

#include "core/engine_alloc.h"
#include "core/engine_clock.h"
#include "core/input.h"
#include "core/scheduler.h"
#include "player/comfort_keys.h"
#include "player/hidden_window.h"
#include "player/scale_choice.h"
#include "player/scenario_task.h"
#include "presentation/layer_manager.h"
#include "presentation/text_box.h"
#include "script/execution.h"
#include "script/script_context.h"

namespace {

// How far a panel reaches beyond the box it lies behind.
constexpr int kPanelPadding = 10;

ReaderComforts* comfortsOf(Task* task) { return readerComforts(scenarioData(task)); }

bool anyOn(const Comforts& on) {
  return on.smoothText || on.clickMarker || on.textSpeed || on.backlog || on.skip || on.autoMode ||
         on.hideWindow || on.quickSave || on.windowScale || on.panel || on.rollback ||
         on.saveScreen || on.preferences;
}

int keyGroups(const Comforts& on) {
  int groups = ComfortKeysNone;
  if (on.backlog) groups |= ComfortKeysBacklog;
  if (on.hideWindow) groups |= ComfortKeysHide;
  if (on.quickSave) groups |= ComfortKeysQuickSave;
  if (on.windowScale) groups |= ComfortKeysScale;
  if (on.textSpeed) groups |= ComfortKeysSpeed;
  if (on.rollback) groups |= ComfortKeysRollback;
  if (on.saveScreen) groups |= ComfortKeysSlots;
  return groups;
}

// The parts a comfort needs beyond its switch; a part that cannot be made switches its comfort
// off rather than the game.
void makeParts(ReaderComforts* c, LayerManager* manager) {
  startMessageReveal(&c->pace, c->on);
  if (c->on.backlog && !createBacklogView(&c->backlog, manager)) c->on.backlog = false;
  if (!startSkipAuto(&c->readOn, c->on)) c->on.skip = false;
  if (!createQuickSlot(&c->quick)) c->on.quickSave = false;
  if (c->on.saveScreen && !createSaveScreen(&c->slots, c->on, manager)) c->on.saveScreen = false;
  if (c->on.preferences) startPreferences(&c->preferences, c->on, &c->pace, &c->readOn);
}

// The boxes the comforts show over the picture (the menu's, the backlog's) get the panel; a
// panel that cannot be made leaves its box as it was.
void putPanels(ReaderComforts* c, ScenarioTask* data, LayerManager* manager) {
  TextBox* boxes[] = {data->menuBox, c->backlog.box};
  for (TextBox* box : boxes) {
    if (box)
      (void)setTextBoxPanel(manager, box, c->on.panelColour, c->on.panelOpacity, kPanelPadding);
  }
}

// Opens the backlog over the reading state; always true, the key being the backlog's.
bool openBacklogFrom(Task* task, ScenarioState from) {
  if (openBacklog(&comfortsOf(task)->backlog, task, from)) setTaskFrame(task, stateBacklog);
  return true;
}

// The comfort keys of both reading states; true when one of them acted.
bool answerComfortKey(Task* task, int code, ScenarioState from, uint32_t now) {
  ScenarioTask* data = scenarioData(task);
  ReaderComforts* c = readerComforts(data);
  switch (code) {
    case InputHide:
    case InputMiddleClick:
      if (!c->on.hideWindow) return false;
      hideWindow(task, from);
      return true;
    case InputWheelUp:
    case InputPageUp:
      // With rollback on the wheel and PageUp step back, and L opens the backlog.
      if (c->on.rollback) {
        stepBack(&c->rollback, task);
        return true;
      }
      return c->on.backlog && openBacklogFrom(task, from);
    case InputWheelDown:
    case InputPageDown:
      if (!c->on.rollback) return false;
      stepForward(&c->rollback, task);
      return true;
    case InputBacklog:
      return c->on.rollback && c->on.backlog && openBacklogFrom(task, from);
    case InputAuto:
      if (!c->on.autoMode) return false;
      c->readOn.autoOn = !c->readOn.autoOn;
      c->pace.restedAt = now;
      return true;
    case InputFaster:
    case '+':
    case InputSlower:
      if (!c->on.textSpeed) return false;
      changeSpeed(&c->pace, code != InputSlower, now);
      if (c->on.preferences) keepPreferences(&c->preferences);
      return true;
    case InputQuickSave:
      if (!c->on.quickSave) return false;
      showWhole(&c->pace, data, now);
      quickSave(&c->quick, data);
      return true;
    case InputQuickLoad:
      if (!c->on.quickSave) return false;
      showWhole(&c->pace, data, now);
      quickLoad(&c->quick, task);
      return true;
    case InputWindowScale:
      if (!c->on.windowScale) return false;
      nextWindowScale();
      if (c->on.preferences) keepPreferences(&c->preferences);
      return true;
    default:
      return false;
  }
}

bool advanceCode(int code) {
  return code == InputAdvance || code == InputDecide || code == InputClick;
}

bool shiftHeld() { return (SDL_GetModState() & (KMOD_LSHIFT | KMOD_RSHIFT)) != 0; }

void* attach(ScenarioTask* data, LayerManager* manager) {
  return createReaderComforts(data, manager);
}

void detach(ScenarioTask* data) { destroyReaderComforts(readerComforts(data)); }

void messageShown(ScenarioTask* data, int entry) {
  ReaderComforts* c = readerComforts(data);
  uint32_t now = engineTicks();
  // A stop stepped back or forward to was read before: the backlog holds it already.
  if (!c->rollback.stepping) backlogMessageShown(&c->backlog, messageText(data->script));
  noteRead(&c->readOn, data, entry);
  if (c->on.rollback) rollbackStopShown(&c->rollback);
  revealMessage(&c->pace, data, now, skipping(&c->readOn) && c->readOn.messageWasRead);
}

void choicesShown(ScenarioTask* data) {
  ReaderComforts* c = readerComforts(data);
  hideMarker(&c->pace, data);
  c->pace.revealed = -1;
  c->pace.wholeNext = false;
  c->readOn.messageWasRead = false;
  saveReadSetIfChanged(&c->readOn);
  if (c->on.rollback) rollbackStopShown(&c->rollback);
}

void leaveStop(ScenarioTask* data) {
  ReaderComforts* c = readerComforts(data);
  hideMarker(&c->pace, data);
  c->readOn.messageWasRead = false;
}

void choiceTaken(ScenarioTask* data, int index) {
  backlogChoiceTaken(&readerComforts(data)->backlog, choiceText(data->script, index));
}

// A save is about to be loaded and its block run: its message shows whole at once.
void loading(ScenarioTask* data) {
  ReaderComforts* c = readerComforts(data);
  c->pace.wholeNext = true;
  c->readOn.messageWasRead = false;
}

void saved(ScenarioTask* data) { saveReadSetIfChanged(&readerComforts(data)->readOn); }

// Auto mode waits its whole pause anew; the picture kept for the menu's saves is let go.
void resume(ScenarioTask* data) {
  ReaderComforts* c = readerComforts(data);
  c->pace.restedAt = engineTicks();
  if (c->on.saveScreen) dropMenuPicture(&c->slots);
}

// Crossfades run at a frame a step while Ctrl skips.
void fading(ScenarioTask* data) {
  if (skipping(&readerComforts(data)->readOn)) hurryCrossfade(scenarioLayers());
}

bool answerReading(Task* task) {
  ScenarioTask* data = scenarioData(task);
  ReaderComforts* c = readerComforts(data);
  uint32_t now = engineTicks();
  int code = currentInput();
  if (c->on.rollback) keepStopShown(&c->rollback, data);
  bool appearing = revealByTime(&c->pace, data, now);
  if (answerComfortKey(task, code, stateWaitReader, now)) return true;
  // Ctrl with a click is cancel, even while Ctrl skips: the menu opens, as the reader asked.
  bool cancel = code == InputCancel || code == InputRightClick;
  if (!cancel && skipping(&c->readOn) && c->readOn.messageWasRead) {
    continueScenario(task);
    return true;
  }
  if (appearing) {
    // The first click shows the rest at once; the next one moves on. A held Shift, which
    // reads on by itself, does the same a frame apart.
    if (!advanceCode(code) && !shiftHeld()) return false;
    showWhole(&c->pace, data, now);
    blinkMarker(&c->pace, data, now);
    return true;
  }
  if (autoAdvance(&c->readOn, task, c->pace.restedAt, now)) return true;
  blinkMarker(&c->pace, data, now);
  return false;
}

bool answerChoosing(Task* task) {
  ReaderComforts* c = comfortsOf(task);
  if (c->on.rollback) keepStopShown(&c->rollback, scenarioData(task));
  return answerComfortKey(task, currentInput(), stateChoice, engineTicks());
}

// The picture the reader sees is kept before the menu dims it, for the saves of the screen.
void menuOpening(ScenarioTask* data) {
  ReaderComforts* c = readerComforts(data);
  if (c->on.saveScreen) keepMenuPicture(&c->slots, scenarioLayers());
}

ScenarioState slotScreen(ScenarioTask* data, bool saving) {
  if (!readerComforts(data)->on.saveScreen) return nullptr;
  return saving ? stateOpenSaveScreen : stateOpenLoadScreen;
}

// The entries the comforts add after the top menu's own, in this order; index counts only
// those switched on.
ScenarioState topEntry(ScenarioTask* data, int index, const char** text) {
  ReaderComforts* c = readerComforts(data);
  int at = 0;
  if (c->on.preferences && index == at++) {
    *text = c->on.preferenceTexts.entry;
    return stateOpenPreferences;
  }
  return nullptr;
}

const char* topEntryText(ScenarioTask* data, int index) {
  const char* text = nullptr;
  (void)topEntry(data, index, &text);
  return text;
}

ScenarioState topEntryState(ScenarioTask* data, int index) {
  const char* text = nullptr;
  return topEntry(data, index, &text);
}

const ScenarioHooks kHooks = {
    attach,      detach,     messageShown, choicesShown,  leaveStop,     choiceTaken,
    loading,     saved,      resume,       fading,        answerReading, answerChoosing,
    menuOpening, slotScreen, topEntryText, topEntryState,
};

}  // namespace

const ScenarioHooks* readerComfortHooks() { return &kHooks; }

ReaderComforts* readerComforts(const ScenarioTask* data) {
  return data->hooks == &kHooks ? static_cast<ReaderComforts*>(data->extras) : nullptr;
}

ReaderComforts* createReaderComforts(ScenarioTask* data, LayerManager* manager) {
  if (!data || !data->script || !manager) return nullptr;
  Comforts on = loadComforts(data->script->archive, nullptr);
  if (!anyOn(on)) return nullptr;
  auto* c = static_cast<ReaderComforts*>(engineCalloc(1, sizeof(ReaderComforts)));
  if (!c) return nullptr;
  c->on = on;
  makeParts(c, manager);
  setComfortKeys(keyGroups(c->on));
  if (c->on.smoothText) setSmoothText(manager, c->on.smoothEdge, c->on.edgeColour);
  if (c->on.panel) putPanels(c, data, manager);
  if (c->on.windowScale) startWindowScale(c->on.scale);
  return c;
}

void destroyReaderComforts(ReaderComforts* comforts) {
  if (!comforts) return;
  finishSkipAuto(&comforts->readOn);
  setComfortKeys(ComfortKeysNone);
  destroyBacklogView(&comforts->backlog);
  destroyQuickSlot(&comforts->quick);
  clearRollback(&comforts->rollback);
  if (comforts->on.saveScreen) destroySaveScreen(&comforts->slots);
  engineFree(comforts);
}

void stateBacklog(Task* task) { answerBacklog(&comfortsOf(task)->backlog, task); }

void stateOpenSaveScreen(Task* task) {
  openSaveScreen(&comfortsOf(task)->slots, task, true);
  setTaskFrame(task, stateSlotScreen);
}

void stateOpenLoadScreen(Task* task) {
  openSaveScreen(&comfortsOf(task)->slots, task, false);
  setTaskFrame(task, stateSlotScreen);
}

void stateSlotScreen(Task* task) { answerSaveScreen(&comfortsOf(task)->slots, task); }

void stateOpenPreferences(Task* task) {
  openPreferences(&comfortsOf(task)->preferences, task);
  setTaskFrame(task, statePreferences);
}

void statePreferences(Task* task) { answerPreferences(&comfortsOf(task)->preferences, task); }
