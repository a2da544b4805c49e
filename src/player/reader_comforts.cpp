// Everything the comforts do is time or a key. A message shown is kept for the backlog, noted
// as read, and starts to appear, whole at once when Ctrl skips a message read before; once it
// shows whole the click marker blinks after it and auto mode counts its pause from then. The
// order of a reading frame matters: the appearing text catches up with the clock first, then
// a comfort key acts, then skipping moves on, then a click shows the rest of an appearing
// message, then auto mode moves on, and only then does the marker blink. Before all of them,
// the first reading frame of a stop keeps it for rollback, as a save at that moment would. The
// quick menu's row shows while the message box does, and a click on one of its words comes
// before a comfort key.
#include "player/reader_comforts.h"

#include <SDL/SDL.h>

#include "core/engine_alloc.h"
#include "core/engine_clock.h"
#include "core/input.h"
#include "core/main_loop.h"
#include "core/scheduler.h"
#include "player/comfort_keys.h"
#include "player/hidden_window.h"
#include "player/scale_choice.h"
#include "player/scenario_task.h"
#include "player/system_menu.h"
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
         on.saveScreen || on.confirm || on.quickMenu || on.preferences;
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
  if (c->on.confirm && !createConfirmBox(&c->confirm, manager)) c->on.confirm = false;
  // The screen of the slots asks before it overwrites or loads, as the menu's lists do.
  c->slots.takeConfirmed = c->on.confirm ? stateSlotScreenTake : nullptr;
  c->slots.pending = -1;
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

// The scenario task whose record data is; null when none is active.
Task* taskOf(const ScenarioTask* data) {
  for (Task* task = headTask(); task; task = task->next) {
    if (task->state == TaskActive && task->userData == data) return task;
  }
  return nullptr;
}

// A yes to the question before quitting: the play ends after this frame, through the shutdown
// the close button has always started.
void endPlay(Task*) { requestProgramEnd(); }

// What core's loop asks when the reader closes the window or presses Alt+F4: the question
// shows in the next frame, over whatever state the task is in, and a no goes back to it.
bool askToQuit(void* record) {
  auto* data = static_cast<ScenarioTask*>(record);
  Task* task = taskOf(data);
  ReaderComforts* c = readerComforts(data);
  if (!task || !c || !c->on.confirm) return false;
  if (task->onFrame != stateQuitAsked) {
    c->confirm.asked = task->onFrame;
    setTaskFrame(task, stateQuitAsked);
  }
  return true;
}

const char* questionFor(const ConfirmTexts& texts, int act) {
  switch (act) {
    case ActOverwrite:
      return texts.overwrite;
    case ActLoad:
      return texts.load;
    case ActQuit:
      return texts.quit;
    default:
      return texts.returnToStart;
  }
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

// The words of the quick menu, in the order the row shows them. A word is one row of the table
// below: the comfort it needs on, and what a click on it does, mostly what the comfort's key
// does; a word for a further comfort is one more row.
void actBack(Task* task, ScenarioState from) {
  (void)answerComfortKey(task, InputWheelUp, from, engineTicks());
}

void actLog(Task* task, ScenarioState from) { (void)openBacklogFrom(task, from); }

// The skip mode starts only where a held Ctrl would read on: over a message read before.
void actSkip(Task* task, ScenarioState) {
  SkipAuto& readOn = comfortsOf(task)->readOn;
  readOn.skipMode = !readOn.skipMode && readOn.messageWasRead;
}

void actAuto(Task* task, ScenarioState from) {
  (void)answerComfortKey(task, InputAuto, from, engineTicks());
}

// The menu opens at a slot list, and closes back to the reading state it was opened from.
void openMenuAt(Task* task, ScenarioState from, ScenarioState opening) {
  scenarioData(task)->returnState = from;
  setTaskFrame(task, opening);
}

void actSave(Task* task, ScenarioState from) { openMenuAt(task, from, stateOpenMenuAtSave); }

void actLoad(Task* task, ScenarioState from) { openMenuAt(task, from, stateOpenMenuAtLoad); }

// The menu opens straight at the preferences once its fade has ended.
void fadeInToPreferences(Task* task) {
  if (!menuFading()) setTaskFrame(task, stateOpenPreferences);
}

void stateOpenMenuAtPreferences(Task* task) { openMenuWith(task, fadeInToPreferences); }

void actPrefs(Task* task, ScenarioState from) {
  openMenuAt(task, from, stateOpenMenuAtPreferences);
}

void actQuickSave(Task* task, ScenarioState from) {
  (void)answerComfortKey(task, InputQuickSave, from, engineTicks());
}

void actQuickLoad(Task* task, ScenarioState from) {
  (void)answerComfortKey(task, InputQuickLoad, from, engineTicks());
}

bool skipModeLit(Task* task) { return comfortsOf(task)->readOn.skipMode; }

bool autoLit(Task* task) { return comfortsOf(task)->readOn.autoOn; }

const QuickMenuWord kQuickMenuTable[] = {
    {"back", "Back", &Comforts::rollback, actBack, nullptr},
    {"log", "Log", &Comforts::backlog, actLog, nullptr},
    {"skip", "Skip", &Comforts::skip, actSkip, skipModeLit},
    {"auto", "Auto", &Comforts::autoMode, actAuto, autoLit},
    {"save", "Save", &Comforts::quickMenu, actSave, nullptr},
    {"load", "Load", &Comforts::quickMenu, actLoad, nullptr},
    {"quickSave", "Q.Save", &Comforts::quickSave, actQuickSave, nullptr},
    {"quickLoad", "Q.Load", &Comforts::quickSave, actQuickLoad, nullptr},
    {"prefs", "Prefs", &Comforts::preferences, actPrefs, nullptr},
};

// Made last, once every comfort that could fail has switched itself off, so that the row shows
// only the words that work.
void makeQuickMenu(ReaderComforts* c, ScenarioTask* data, LayerManager* manager) {
  if (!c->on.quickMenu) return;
  int count = static_cast<int>(sizeof kQuickMenuTable / sizeof kQuickMenuTable[0]);
  if (!createQuickMenu(&c->row, kQuickMenuTable, count, c->on, manager, data->messageBox)) {
    c->on.quickMenu = false;
  }
}

// The row shows while the message box does, with its running modes lit; what covers the
// reading (the menu, the backlog, the hidden window) hides the box, and the row with it.
void followMessageBox(Task* task) {
  ReaderComforts* c = comfortsOf(task);
  if (!c->on.quickMenu) return;
  LayerManager* manager = scenarioLayers();
  showQuickMenu(&c->row, manager, !scenarioData(task)->messageBox->hidden);
  lightQuickMenu(&c->row, manager, task);
}

// A click on a word of the row, or a comfort key, in the reading state from; true when one
// acted.
bool answerWordOrKey(Task* task, int code, ScenarioState from, uint32_t now) {
  ReaderComforts* c = comfortsOf(task);
  bool acted = (c->on.quickMenu && answerQuickMenu(&c->row, task, code, from)) ||
               answerComfortKey(task, code, from, now);
  if (acted) followMessageBox(task);
  return acted;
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
  c->readOn.skipMode = false;  // the skip mode stops at a choice, as Ctrl does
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
  // A stop loaded or stepped back to was read; the skip mode must not read on past it.
  c->readOn.skipMode = false;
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
  followMessageBox(task);
  if (answerWordOrKey(task, code, stateWaitReader, now)) return true;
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
  followMessageBox(task);
  return answerWordOrKey(task, currentInput(), stateChoice, engineTicks());
}

// The picture the reader sees is kept before the menu dims it, for the saves of the screen.
// The skip mode ends as the reader turns to the menu, and the row goes before the fade.
void menuOpening(ScenarioTask* data) {
  ReaderComforts* c = readerComforts(data);
  if (c->on.saveScreen) keepMenuPicture(&c->slots, scenarioLayers());
  c->readOn.skipMode = false;
  if (c->on.quickMenu) showQuickMenu(&c->row, scenarioLayers(), false);
}

ScenarioState slotScreen(ScenarioTask* data, bool saving) {
  if (!readerComforts(data)->on.saveScreen) return nullptr;
  return saving ? stateOpenSaveScreen : stateOpenLoadScreen;
}

bool askReaderFirst(Task* task, int act, ScenarioState yes) {
  ReaderComforts* c = comfortsOf(task);
  if (!c->on.confirm) return false;
  askConfirm(&c->confirm, task, questionFor(c->on.confirmTexts, act), yes, task->onFrame);
  setTaskFrame(task, stateConfirm);
  return true;
}

const char* startOverText(ScenarioTask* data) {
  ReaderComforts* c = readerComforts(data);
  return c->on.confirm ? c->on.confirmTexts.menuEntry : nullptr;
}

// The lists that save and load take no key pressed before the reader could see them.
bool keepTypeAheadOut(ScenarioTask* data) { return readerComforts(data)->on.confirm; }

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
    attach,        detach,           messageShown, choicesShown,  leaveStop,
    choiceTaken,   loading,          saved,        resume,        fading,
    answerReading, answerChoosing,   menuOpening,  slotScreen,    askReaderFirst,
    startOverText, keepTypeAheadOut, topEntryText, topEntryState,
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
  makeQuickMenu(c, data, manager);
  setComfortKeys(keyGroups(c->on));
  if (c->on.smoothText) setSmoothText(manager, c->on.smoothEdge, c->on.edgeColour);
  if (c->on.panel) putPanels(c, data, manager);
  if (c->on.windowScale) startWindowScale(c->on.scale);
  if (c->on.confirm) setQuitRequestHandler(askToQuit, data);
  return c;
}

void destroyReaderComforts(ReaderComforts* comforts) {
  if (!comforts) return;
  finishSkipAuto(&comforts->readOn);
  setComfortKeys(ComfortKeysNone);
  if (comforts->on.confirm) setQuitRequestHandler(nullptr, nullptr);
  destroyConfirmBox(&comforts->confirm);
  destroyBacklogView(&comforts->backlog);
  destroyQuickSlot(&comforts->quick);
  clearRollback(&comforts->rollback);
  if (comforts->on.saveScreen) destroySaveScreen(&comforts->slots);
  if (comforts->on.quickMenu) destroyQuickMenu(&comforts->row, scenarioLayers());
  engineFree(comforts);
}

void stateBacklog(Task* task) { answerBacklog(&comfortsOf(task)->backlog, task); }

void stateOpenSaveScreen(Task* task) {
  openSaveScreen(&comfortsOf(task)->slots, task, true);
  setTaskFrame(task, typeAheadIgnored(scenarioData(task)) ? stateSlotScreenShown : stateSlotScreen);
}

void stateOpenLoadScreen(Task* task) {
  openSaveScreen(&comfortsOf(task)->slots, task, false);
  setTaskFrame(task, typeAheadIgnored(scenarioData(task)) ? stateSlotScreenShown : stateSlotScreen);
}

void stateSlotScreen(Task* task) { answerSaveScreen(&comfortsOf(task)->slots, task); }

// With the confirm comfort the screen's first frame reads no key: one typed while the menu
// faded in was pressed before the reader could see the slots.
void stateSlotScreenShown(Task* task) { setTaskFrame(task, stateSlotScreen); }

void stateSlotScreenTake(Task* task) { takePendingSlot(&comfortsOf(task)->slots, task); }

void stateConfirm(Task* task) { (void)answerConfirm(&comfortsOf(task)->confirm, task); }

void stateQuitAsked(Task* task) {
  LayerManager* manager = scenarioLayers();
  if (manager && isTransitionActive(manager)) return;
  ReaderComforts* c = comfortsOf(task);
  askConfirm(&c->confirm, task, c->on.confirmTexts.quit, endPlay, c->confirm.asked);
  setTaskFrame(task, stateConfirm);
}

void stateOpenPreferences(Task* task) {
  openPreferences(&comfortsOf(task)->preferences, task);
  setTaskFrame(task, statePreferences);
}

void statePreferences(Task* task) { answerPreferences(&comfortsOf(task)->preferences, task); }
