// The scenario task: the one task the engine adds to the scheduler. Its per-frame operation is
// its current state; each state reads the input code of the frame, acts, and installs the next
// state with setTaskFrame. The reading states are here: run the block gathered by the last
// advance, wait for the reader, wait for a crossfade to end, and let the reader choose.
//
// The task owns the script context, the table of layers by name and the slot-name buffer. The
// layers and the two text boxes belong to the layer manager and live as long as it does.
//
// An advance that a bound cut short (a long loop of the story) goes on in the next frames by
// itself, one piece a frame, so that the window keeps answering; the reader sees nothing of
// it until the story really stops.
//
// What extends the reading registers a table of hooks (what a game switches on in its
// settings does); a play whose hooks made a record of their own hands each frame of the reading
// states to them first, and tells them of its moments. Without one every state is exactly as
// above.
#include "player/scenario_task.h"

#include <SDL/SDL.h>

#include <cstdint>

#include "core/engine_alloc.h"
#include "core/engine_context.h"
#include "core/input.h"
#include "core/scheduler.h"
#include "persistence/global_save.h"
#include "player/command_block.h"
#include "player/list_cursor.h"
#include "player/system_menu.h"
#include "presentation/game_font.h"
#include "presentation/layer_manager.h"
#include "presentation/text_box.h"
#include "script/containers.h"
#include "script/execution.h"
#include "script/layer_definitions.h"
#include "script/script_context.h"
#include "script/settings.h"
#include "script/text_buffer.h"

namespace {

constexpr int kScenarioPriority = 2;

// The hooks of the scenarios started from now on.
const ScenarioHooks* registeredHooks = nullptr;

// The hooks of a play that has a record of them, or null.
const ScenarioHooks* hooksOf(const ScenarioTask* data) {
  return data->extras ? data->hooks : nullptr;
}

void releaseData(ScenarioTask* data) {
  if (hooksOf(data) && data->hooks->detach) data->hooks->detach(data);
  destroyScript(data->script);
  destroyDictionary(data->layers);
  destroyTextBuffer(data->slotName);
  engineFree(data);
}

// One layer of the manager per definition, in definition order, kept by name. A definition
// the manager refuses (a priority out of range) makes no layer, and its commands do nothing.
void createLayers(ScenarioTask* data, LayerManager* manager) {
  LayerDefinitions* definitions = scriptLayerDefinitions(data->script);
  int count = layerCount(definitions);
  for (int i = 0; i < count; ++i) {
    Layer* layer = createLayer(
        manager, layerIsUpdateLowerLayer(definitions, i), layerIsClearUpperLayer(definitions, i),
        static_cast<int16_t>(layerX(definitions, i)), static_cast<int16_t>(layerY(definitions, i)),
        static_cast<uint16_t>(layerWidth(definitions, i)),
        static_cast<uint16_t>(layerHeight(definitions, i)), layerPriority(definitions, i));
    if (!layer) continue;
    setUpdateFromPriority(manager, layer, layerUpdateFromPriority(definitions, i));
    DictionaryEntry* entry = dictionaryFind(data->layers, layerName(definitions, i), false);
    if (entry) setEntryPointer(entry, layer);
  }
}

void openMenuFrom(Task* task, ScenarioState state) {
  scenarioData(task)->returnState = state;
  setTaskFrame(task, stateOpenMenu);
}

void takeChoice(Task* task, int index) {
  const ScenarioHooks* hooks = hooksOf(scenarioData(task));
  if (hooks && hooks->choiceTaken) hooks->choiceTaken(scenarioData(task), index);
  selectChoice(scenarioData(task)->script, index);
  continueScenario(task);
}

}  // namespace

void setScenarioHooks(const ScenarioHooks* hooks) { registeredHooks = hooks; }

ScenarioTask* scenarioData(Task* task) { return static_cast<ScenarioTask*>(task->userData); }

LayerManager* scenarioLayers() {
  return static_cast<LayerManager*>(engineGet(EngineSlotLayerManager));
}

bool messageShowing(const ScenarioTask* data) {
  return data->script->messageKind == MessageSentence;
}

void startScenario(Task* parent) {
  LayerManager* manager = scenarioLayers();
  if (engineAbsent() || !manager) return;
  Task* task = addTask(parent, stateRunBlock, finishScenario, kScenarioPriority);
  if (!task) return;
  auto* data = static_cast<ScenarioTask*>(engineCalloc(1, sizeof(ScenarioTask)));
  if (!data) {
    endTask(task);
    return;
  }
  data->choiceCursor = -1;
  data->menuCursor = -1;
  data->failedSave = {-1, 0};
  task->userData = data;
  data->script = createScript(kScenarioArchiveName);
  // Making the context already read the global save, but its first advance has run since:
  // statements before the first stop (a play counter raised at the top of "start", say) must
  // not change the globals yet, so the saved values are read once more. Taking this out would
  // count a play before the reader has seen anything.
  if (data->script) loadGlobalSave(data->script);
  data->layers = createDictionary(50, 50);
  data->slotName = createTextBuffer();
  if (!data->script || !data->layers || !data->slotName) {
    releaseData(data);
    task->userData = nullptr;
    endTask(task);
    return;
  }
  // The game's own face, when its settings name one, takes the system face's place before the
  // first text box is made and the first line is laid out.
  (void)useGameFont(manager, data->script->archive, gameFontName(data->script->settings));
  createLayers(data, manager);
  const TextBoxRect& box = kDefaultTextBoxRect;
  data->messageBox =
      createTextBox(manager, static_cast<int16_t>(box.x), static_cast<int16_t>(box.y),
                    static_cast<uint16_t>(box.width), static_cast<uint16_t>(box.height));
  data->menuBox = createTextBox(manager, 10, 10, 450, 400);
  setTextBoxHidden(manager, data->menuBox, 1);
  data->hooks = registeredHooks;
  if (data->hooks && data->hooks->attach) data->extras = data->hooks->attach(data, manager);
}

void startScenarioOnFirstFrame(Task* head) {
  startScenario(head);
  setTaskFrame(head, taskIdle);
}

void finishScenario(Task* task) {
  ScenarioTask* data = scenarioData(task);
  if (!data) return;
  if (data->script) saveGlobalSave(data->script);
  releaseData(data);
  task->userData = nullptr;
}

void enterStateFor(Task* task, int result) {
  if (result == BlockCrossfade) {
    setTaskFrame(task, stateFadeThenAdvance);
    return;
  }
  setTaskFrame(task, readingStateFor(scenarioData(task), result));
}

ScenarioState readingStateFor(ScenarioTask* data, int result) {
  if (result != BlockChoices) return stateWaitReader;
  data->choiceCursor = -1;
  return stateChoice;
}

ScenarioState runLoadedBlock(ScenarioTask* data) {
  const ScenarioHooks* hooks = hooksOf(data);
  if (hooks && hooks->loading) hooks->loading(data);
  return readingStateFor(data, runCommandBlock(data));
}

void noteMessageShown(ScenarioTask* data, int entry) {
  const ScenarioHooks* hooks = hooksOf(data);
  if (hooks && hooks->messageShown) hooks->messageShown(data, entry);
}

void noteChoicesShown(ScenarioTask* data) {
  const ScenarioHooks* hooks = hooksOf(data);
  if (hooks && hooks->choicesShown) hooks->choicesShown(data);
}

void noteSaved(ScenarioTask* data) {
  const ScenarioHooks* hooks = hooksOf(data);
  if (hooks && hooks->saved) hooks->saved(data);
}

void noteResume(ScenarioTask* data) {
  const ScenarioHooks* hooks = hooksOf(data);
  if (hooks && hooks->resume) hooks->resume(data);
}

void noteMenuOpening(ScenarioTask* data) {
  const ScenarioHooks* hooks = hooksOf(data);
  if (hooks && hooks->menuOpening) hooks->menuOpening(data);
}

ScenarioState slotScreenFor(ScenarioTask* data, bool saving) {
  const ScenarioHooks* hooks = hooksOf(data);
  return hooks && hooks->slotScreen ? hooks->slotScreen(data, saving) : nullptr;
}

bool askFirst(Task* task, int act, ScenarioState yes) {
  const ScenarioHooks* hooks = hooksOf(scenarioData(task));
  return hooks && hooks->askFirst && hooks->askFirst(task, act, yes);
}

const char* startOverEntry(ScenarioTask* data) {
  const ScenarioHooks* hooks = hooksOf(data);
  return hooks && hooks->startOverEntry ? hooks->startOverEntry(data) : nullptr;
}

bool typeAheadIgnored(ScenarioTask* data) {
  const ScenarioHooks* hooks = hooksOf(data);
  return hooks && hooks->ignoreTypeAhead && hooks->ignoreTypeAhead(data);
}

const char* extraTopEntry(ScenarioTask* data, int index) {
  const ScenarioHooks* hooks = hooksOf(data);
  return hooks && hooks->topEntryText ? hooks->topEntryText(data, index) : nullptr;
}

ScenarioState extraTopEntryState(ScenarioTask* data, int index) {
  const ScenarioHooks* hooks = hooksOf(data);
  return hooks && hooks->topEntryState ? hooks->topEntryState(data, index) : nullptr;
}

// After an advance: its stop is shown, or, when a bound cut it short, it goes on by itself
// from the next frame, with the text of the stop the reader has left taken away.
void runBlockOrGoOn(Task* task) {
  ScenarioTask* data = scenarioData(task);
  if (!blockCutShort(data->script)) {
    enterStateFor(task, runCommandBlock(data));
    return;
  }
  LayerManager* manager = scenarioLayers();
  if (manager) clearTextBox(manager, data->messageBox);
  setTaskFrame(task, stateAdvanceOn);
  wakeFrameAt(kFrameDueNow);
}

void continueScenario(Task* task) {
  ScenarioTask* data = scenarioData(task);
  const ScenarioHooks* hooks = hooksOf(data);
  if (hooks && hooks->leaveStop) hooks->leaveStop(data);
  advance(data->script);
  runBlockOrGoOn(task);
}

void stateRunBlock(Task* task) { runBlockOrGoOn(task); }

void stateAdvanceOn(Task* task) {
  ScenarioTask* data = scenarioData(task);
  // An advance that cannot go on (its block would not shrink) shows what it gathered.
  if (advanceOn(data->script) != 0 || !blockCutShort(data->script)) {
    enterStateFor(task, runCommandBlock(data));
    return;
  }
  wakeFrameAt(kFrameDueNow);
}

void stateWaitReader(Task* task) {
  const ScenarioHooks* hooks = hooksOf(scenarioData(task));
  if (hooks && hooks->answerReading && hooks->answerReading(task)) return;
  int code = currentInput();
  // A held Shift reads on without a key: one stop per frame, and it keeps the menu shut.
  if (SDL_GetModState() & (KMOD_LSHIFT | KMOD_RSHIFT)) code = InputDecide;
  switch (code) {
    case InputAdvance:
    case InputDecide:
    case InputClick:
      continueScenario(task);
      break;
    case InputCancel:
    case InputRightClick:
      openMenuFrom(task, stateWaitReader);
      break;
    default:
      break;
  }
}

void stateFadeThenAdvance(Task* task) {
  const ScenarioHooks* hooks = hooksOf(scenarioData(task));
  if (hooks && hooks->fading) hooks->fading(scenarioData(task));
  LayerManager* manager = scenarioLayers();
  if (manager && isTransitionActive(manager)) return;
  continueScenario(task);
}

void stateChoice(Task* task) {
  ScenarioTask* data = scenarioData(task);
  const ScenarioHooks* hooks = hooksOf(data);
  if (hooks && hooks->answerChoosing && hooks->answerChoosing(task)) return;
  int n = choiceCount(data->script);
  switch (answerList(data->messageBox, &data->choiceCursor, n, currentInput())) {
    case ListTake:
      takeChoice(task, data->choiceCursor);
      break;
    case ListCancel:
      openMenuFrom(task, stateChoice);
      break;
    default:
      break;
  }
}

void stateStartOver(Task* task) {
  ScenarioTask* data = scenarioData(task);
  const ScenarioHooks* hooks = hooksOf(data);
  if (hooks && hooks->leaveStop) hooks->leaveStop(data);
  restartScript(data->script);
  runBlockOrGoOn(task);
}
