// The comforts' part of the scenario task. Everything here is time or a key: the text of a
// message appears at the reader's rate from the moment "*t" set it, and a click or Space shows
// the rest; once it shows whole, the click marker blinks after it and auto mode counts its
// pause from then; Ctrl skips a message only when its statement was read before this showing,
// so skipping stops at the first unread text and, since choices are no message, at every
// choice. Each timed thing tells the scheduler when it next has work, so a reader who only
// watches the marker blink costs a frame per blink, not a frame every 5 ms.
//
// The read set is written when the choices of a stop appear, when the reader saves and when
// the play ends: often enough that a crash loses little, rarely enough that skipping through
// a hundred messages costs no hundred syncs of the disk.
#include "player/reader_comforts.h"

#include <SDL/SDL.h>

#include <cstring>

#include "core/engine_alloc.h"
#include "core/engine_clock.h"
#include "core/engine_context.h"
#include "core/input.h"
#include "core/scheduler.h"
#include "core/window_scale.h"
#include "persistence/local_save.h"
#include "persistence/read_set.h"
#include "persistence/window_choice.h"
#include "player/backlog.h"
#include "player/backlog_view.h"
#include "player/command_block.h"
#include "player/scenario_task.h"
#include "player/text_pacing.h"
#include "presentation/layer_manager.h"
#include "presentation/text_box.h"
#include "script/containers.h"
#include "script/execution.h"
#include "script/script_context.h"
#include "script/settings.h"
#include "script/text_buffer.h"

namespace {

constexpr int kSlowestSpeed = 5;
constexpr int kFastestSpeed = 1000;

ScenarioTask* taskData(Task* task) { return static_cast<ScenarioTask*>(task->userData); }

LayerManager* layerManager() {
  return static_cast<LayerManager*>(engineGet(EngineSlotLayerManager));
}

bool anyOn(const Comforts& on) {
  return on.smoothText || on.clickMarker || on.textSpeed || on.backlog || on.skip || on.autoMode ||
         on.hideWindow || on.quickSave || on.windowScale;
}

int keyGroups(const Comforts& on) {
  int groups = ComfortKeysNone;
  if (on.backlog) groups |= ComfortKeysBacklog;
  if (on.hideWindow) groups |= ComfortKeysHide;
  if (on.quickSave) groups |= ComfortKeysQuickSave;
  if (on.windowScale) groups |= ComfortKeysScale;
  if (on.textSpeed) groups |= ComfortKeysSpeed;
  return groups;
}

// The parts a comfort needs beyond its switch; a part that cannot be made switches its comfort
// off rather than the game.
void makeParts(ReaderComforts* c, LayerManager* manager) {
  if (c->on.backlog) {
    c->backlog = createBacklog(kBacklogCapacity);
    c->backlogLines = createStringList();
    c->backlogBox = createBacklogBox(manager);
    if (!c->backlog || !c->backlogLines || !c->backlogBox) c->on.backlog = false;
  }
  if (c->on.skip) {
    c->readSet = createReadSet();
    // A missing or broken file leaves the set empty: nothing counts as read.
    if (c->readSet) (void)loadReadSet(c->readSet, kReadSetPath);
    if (!c->readSet) c->on.skip = false;
  }
  c->note = createTextBuffer();
  if (!c->note) c->on.quickSave = false;
}

void saveReadSetIfChanged(ReaderComforts* c) {
  if (!c->readSet || !c->readSetChanged) return;
  if (saveReadSet(c->readSet, kReadSetPath) == 0) c->readSetChanged = false;
}

const char* messageOf(const ScenarioTask* data) { return messageText(data->script); }

bool messageShown(const ScenarioTask* data) { return data->script->messageKind == MessageSentence; }

void setMarker(ScenarioTask* data, int visible) {
  ReaderComforts* c = data->comforts;
  if (!c->on.clickMarker || c->markerVisible == visible) return;
  c->markerVisible = visible;
  setClickMarkerVisible(layerManager(), data->messageBox, visible);
}

// The whole message shows from now on.
void showWhole(ScenarioTask* data, uint32_t now) {
  ReaderComforts* c = data->comforts;
  if (c->revealed >= 0 && c->on.textSpeed) {
    setTextRevealed(layerManager(), data->messageBox, -1);
  }
  c->revealed = -1;
  c->restedAt = now;
}

// Characters shown after elapsed milliseconds, and when the next one is due.
uint32_t nextCharacterTime(const ReaderComforts* c, uint32_t now) {
  auto rate = static_cast<uint64_t>(c->charactersPerSecond);
  uint64_t shown = static_cast<uint64_t>(now - c->shownAt) * rate / 1000;
  return c->shownAt + static_cast<uint32_t>(((shown + 1) * 1000 + rate - 1) / rate);
}

// Brings the appearing message up to the time; true while part of it is still to come.
bool revealByTime(ScenarioTask* data, uint32_t now) {
  ReaderComforts* c = data->comforts;
  if (c->revealed < 0) return false;
  const char* text = messageOf(data);
  int bytes = revealedBytes(text, now - c->shownAt, c->charactersPerSecond);
  if (bytes >= static_cast<int>(std::strlen(text))) {
    showWhole(data, now);
    return false;
  }
  if (bytes != c->revealed) {
    c->revealed = bytes;
    setTextRevealed(layerManager(), data->messageBox, bytes);
  }
  wakeFrameAt(nextCharacterTime(c, now));
  return true;
}

// The marker shows for the first half of each blink period, counted from when the message
// showed whole.
void blinkMarker(ScenarioTask* data, uint32_t now) {
  ReaderComforts* c = data->comforts;
  if (!c->on.clickMarker) return;
  if (c->revealed >= 0 || !messageShown(data)) {
    setMarker(data, 0);
    return;
  }
  uint32_t half = static_cast<uint32_t>(c->on.markerPeriod / 2);
  if (half == 0) half = 1;
  uint32_t phase = (now - c->restedAt) / half;
  setMarker(data, phase % 2 == 0 ? 1 : 0);
  wakeFrameAt(c->restedAt + (phase + 1) * half);
}

// The reader's text speed: each key a step of about a half, within kSlowestSpeed and
// kFastestSpeed. The characters already shown stay shown.
void changeSpeed(ScenarioTask* data, bool faster, uint32_t now) {
  ReaderComforts* c = data->comforts;
  int old = c->charactersPerSecond;
  int speed = faster ? old + (old + 1) / 2 : old - old / 3;
  if (speed < kSlowestSpeed) speed = kSlowestSpeed;
  if (speed > kFastestSpeed) speed = kFastestSpeed;
  uint64_t shown = static_cast<uint64_t>(now - c->shownAt) * static_cast<uint64_t>(old) / 1000;
  c->charactersPerSecond = speed;
  c->shownAt = now - static_cast<uint32_t>(shown * 1000 / static_cast<uint64_t>(speed));
}

// The short line that says what a quick save or load did, under what the window shows.
void addNote(ScenarioTask* data, const char* what, bool withName) {
  ReaderComforts* c = data->comforts;
  textBufferSet(c->note, what);
  if (withName) {
    TextBuffer* name = createTextBuffer();
    if (name) {
      (void)readSaveNameFrom(data->script, name, kQuickSavePath);
      (void)textBufferAppend(c->note, textBufferData(name));
      destroyTextBuffer(name);
    }
  }
  addLine(layerManager(), data->messageBox, textBufferData(c->note));
}

void quickSave(ScenarioTask* data, uint32_t now) {
  showWhole(data, now);
  int failed = saveLocalSaveAs(data->script, kQuickSavePath);
  comfortsSaved(data);
  // The old quick save stays as it was; the reader is told, in the game's own words.
  addNote(data, failed ? saveFailedText(scriptSettings(data->script)) : "Quick save: ", !failed);
}

// As the menu's load: the saved screen comes back, and reading goes on from the saved stop.
void quickLoad(Task* task, uint32_t now) {
  ScenarioTask* data = taskData(task);
  showWhole(data, now);
  if (loadLocalSaveFrom(data->script, kQuickSavePath) != 0) {
    addNote(data, "No quick save yet", false);
    return;
  }
  comfortsLoading(data);
  int result = runCommandBlock(data);
  addNote(data, "Quick load: ", true);
  if (result == BlockChoices) {
    data->choiceCursor = -1;
    setTaskFrame(task, stateChoice);
  } else {
    setTaskFrame(task, stateWaitReader);
  }
  comfortsResume(data);
}

void nextWindowScale() {
  int scale = requestedWindowScale() % largestFittingWindowScale() + 1;
  requestWindowScale(scale);
  (void)saveWindowScale(scale, kWindowScalePath);
}

void hideWindow(Task* task, ScenarioState from) {
  ScenarioTask* data = taskData(task);
  data->returnState = from;
  LayerManager* manager = layerManager();
  setTextBoxHidden(manager, data->messageBox, 1);
  // A hidden box is not drawn, but what it drew stays until the picture under it is drawn
  // again.
  markWholePicture(manager);
  setTaskFrame(task, stateWindowHidden);
}

// The comfort keys of both reading states; true when one of them acted.
bool answerComfortKey(Task* task, int code, ScenarioState from, uint32_t now) {
  ScenarioTask* data = taskData(task);
  ReaderComforts* c = data->comforts;
  switch (code) {
    case InputHide:
    case InputMiddleClick:
      if (!c->on.hideWindow) return false;
      hideWindow(task, from);
      return true;
    case InputWheelUp:
    case InputPageUp:
      if (!c->on.backlog) return false;
      openBacklog(task, from);
      return true;
    case InputAuto:
      if (!c->on.autoMode) return false;
      c->autoOn = !c->autoOn;
      c->restedAt = now;
      return true;
    case InputFaster:
    case '+':
    case InputSlower:
      if (!c->on.textSpeed) return false;
      changeSpeed(data, code != InputSlower, now);
      return true;
    case InputQuickSave:
      if (!c->on.quickSave) return false;
      quickSave(data, now);
      return true;
    case InputQuickLoad:
      if (!c->on.quickSave) return false;
      quickLoad(task, now);
      return true;
    case InputWindowScale:
      if (!c->on.windowScale) return false;
      nextWindowScale();
      return true;
    default:
      return false;
  }
}

bool advanceCode(int code) {
  return code == InputAdvance || code == InputDecide || code == InputClick;
}

bool shiftHeld() { return (SDL_GetModState() & (KMOD_LSHIFT | KMOD_RSHIFT)) != 0; }

// Auto mode moves on once the message has shown whole for its pause; true when it did.
bool autoAdvance(Task* task, uint32_t now) {
  ScenarioTask* data = taskData(task);
  ReaderComforts* c = data->comforts;
  if (!c->autoOn || !messageShown(data)) return false;
  uint32_t due = c->restedAt + autoAdvanceDelay(messageOf(data), c->on.autoPause);
  if (static_cast<int32_t>(now - due) >= 0) {
    continueScenario(task);
    return true;
  }
  wakeFrameAt(due);
  return false;
}

// The statement that made block entry i, as the read set keys it; false when none did.
bool entryStatement(const ScriptContext* script, int i, const char** file, int* statement) {
  const OriginList& origins = script->blockOrigins;
  if (i < 0 || i >= origins.count) return false;
  const EntryOrigin& origin = origins.origins[i];
  if (origin.statement < 0 || origin.file < 0) return false;
  *file = stringListGet(script->originFiles, origin.file);
  *statement = origin.statement;
  return *file != nullptr;
}

void noteRead(ScenarioTask* data, int entry) {
  ReaderComforts* c = data->comforts;
  c->messageWasRead = false;
  const char* file = nullptr;
  int statement = 0;
  if (!c->readSet || !entryStatement(data->script, entry, &file, &statement)) return;
  c->messageWasRead = readSetContains(c->readSet, file, statement);
  if (!c->messageWasRead && readSetAdd(c->readSet, file, statement) == 0) {
    c->readSetChanged = true;
  }
}

}  // namespace

ReaderComforts* createReaderComforts(ScenarioTask* data, LayerManager* manager) {
  if (!data || !data->script || !manager) return nullptr;
  Comforts on = loadComforts(data->script->archive, nullptr);
  if (!anyOn(on)) return nullptr;
  auto* c = static_cast<ReaderComforts*>(engineCalloc(1, sizeof(ReaderComforts)));
  if (!c) return nullptr;
  c->on = on;
  c->charactersPerSecond = on.charactersPerSecond;
  c->revealed = -1;
  makeParts(c, manager);
  setComfortKeys(keyGroups(c->on));
  if (c->on.smoothText) setSmoothText(manager, c->on.smoothEdge, c->on.edgeColour);
  if (c->on.windowScale) {
    int saved = loadWindowScale(kWindowScalePath);
    requestWindowScale(fittingWindowScale(saved ? saved : c->on.scale));
  }
  return c;
}

void destroyReaderComforts(ReaderComforts* comforts) {
  if (!comforts) return;
  saveReadSetIfChanged(comforts);
  setComfortKeys(ComfortKeysNone);
  destroyBacklog(comforts->backlog);
  destroyStringList(comforts->backlogLines);
  destroyReadSet(comforts->readSet);
  destroyTextBuffer(comforts->note);
  engineFree(comforts);
}

void comfortsMessageShown(ScenarioTask* data, int entry) {
  ReaderComforts* c = data->comforts;
  uint32_t now = engineTicks();
  if (c->backlog) (void)backlogAdd(c->backlog, BacklogMessage, messageOf(data));
  noteRead(data, entry);
  setMarker(data, 0);
  c->shownAt = now;
  c->revealed = -1;
  c->restedAt = now;
  if (!c->on.textSpeed) return;
  bool whole = c->wholeNext || (comfortsSkipping(data) && c->messageWasRead);
  c->wholeNext = false;
  c->revealed = 0;
  if (whole) {
    showWhole(data, now);
    return;
  }
  setTextRevealed(layerManager(), data->messageBox, 0);
  (void)revealByTime(data, now);
}

void comfortsChoicesShown(ScenarioTask* data) {
  ReaderComforts* c = data->comforts;
  setMarker(data, 0);
  c->revealed = -1;
  c->wholeNext = false;
  c->messageWasRead = false;
  saveReadSetIfChanged(c);
}

void comfortsLeaveStop(ScenarioTask* data) {
  ReaderComforts* c = data->comforts;
  setMarker(data, 0);
  c->messageWasRead = false;
}

void comfortsChoiceTaken(ScenarioTask* data, int index) {
  ReaderComforts* c = data->comforts;
  const char* text = choiceText(data->script, index);
  if (c->backlog && text) (void)backlogAdd(c->backlog, BacklogChoice, text);
}

void comfortsLoading(ScenarioTask* data) {
  data->comforts->wholeNext = true;
  data->comforts->messageWasRead = false;
}

void comfortsSaved(ScenarioTask* data) { saveReadSetIfChanged(data->comforts); }

void comfortsResume(ScenarioTask* data) { data->comforts->restedAt = engineTicks(); }

bool answerComfortsReading(Task* task) {
  ScenarioTask* data = taskData(task);
  ReaderComforts* c = data->comforts;
  uint32_t now = engineTicks();
  int code = currentInput();
  bool appearing = revealByTime(data, now);
  if (answerComfortKey(task, code, stateWaitReader, now)) return true;
  // Ctrl with a click is cancel, even while Ctrl skips: the menu opens, as the reader asked.
  bool cancel = code == InputCancel || code == InputRightClick;
  if (!cancel && comfortsSkipping(data) && c->messageWasRead) {
    continueScenario(task);
    return true;
  }
  if (appearing) {
    // The first click shows the rest at once; the next one moves on. A held Shift, which
    // reads on by itself, does the same a frame apart.
    if (!advanceCode(code) && !shiftHeld()) return false;
    showWhole(data, now);
    blinkMarker(data, now);
    return true;
  }
  if (autoAdvance(task, now)) return true;
  blinkMarker(data, now);
  return false;
}

bool answerComfortsChoosing(Task* task) {
  return answerComfortKey(task, currentInput(), stateChoice, engineTicks());
}

bool comfortsSkipping(const ScenarioTask* data) {
  return data->comforts && data->comforts->on.skip && controlHeld();
}

void hurryCrossfade(LayerManager* manager) {
  // The crossfade's steps keep their number and their blending; only their times come closer.
  if (manager && manager->transitionActive) manager->nextStepTime = engineTicks();
}

void stateWindowHidden(Task* task) {
  int code = currentInput();
  if (code == InputNone || code == InputPointerMove) return;
  ScenarioTask* data = taskData(task);
  setTextBoxHidden(layerManager(), data->messageBox, 0);
  comfortsResume(data);
  setTaskFrame(task, data->returnState);
}
