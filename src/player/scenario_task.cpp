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
// A game that switches reader comforts on gets a record of them (reader_comforts.h), which
// the reading states hand each frame first; without one every state is exactly as above.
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
#include "player/reader_comforts.h"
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

ScenarioTask* taskData(Task* task) { return static_cast<ScenarioTask*>(task->userData); }

LayerManager* layerManager() {
  return static_cast<LayerManager*>(engineGet(EngineSlotLayerManager));
}

void releaseData(ScenarioTask* data) {
  destroyReaderComforts(data->comforts);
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
  taskData(task)->returnState = state;
  setTaskFrame(task, stateOpenMenu);
}

void takeChoice(Task* task, int index) {
  if (taskData(task)->comforts) comfortsChoiceTaken(taskData(task), index);
  selectChoice(taskData(task)->script, index);
  continueScenario(task);
}

}  // namespace

void startScenario(Task* parent) {
  LayerManager* manager = layerManager();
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
  data->messageBox = createTextBox(manager, 0, 0, 640, 480);
  data->menuBox = createTextBox(manager, 10, 10, 450, 400);
  setTextBoxHidden(manager, data->menuBox, 1);
  data->comforts = createReaderComforts(data, manager);
}

void startScenarioOnFirstFrame(Task* head) {
  startScenario(head);
  setTaskFrame(head, taskIdle);
}

void finishScenario(Task* task) {
  ScenarioTask* data = taskData(task);
  if (!data) return;
  if (data->script) saveGlobalSave(data->script);
  releaseData(data);
  task->userData = nullptr;
}

void enterStateFor(Task* task, int result) {
  switch (result) {
    case BlockChoices:
      taskData(task)->choiceCursor = -1;
      setTaskFrame(task, stateChoice);
      break;
    case BlockCrossfade:
      setTaskFrame(task, stateFadeThenAdvance);
      break;
    default:
      setTaskFrame(task, stateWaitReader);
      break;
  }
}

// After an advance: its stop is shown, or, when a bound cut it short, it goes on by itself
// from the next frame, with the text of the stop the reader has left taken away.
void runBlockOrGoOn(Task* task) {
  ScenarioTask* data = taskData(task);
  if (!blockCutShort(data->script)) {
    enterStateFor(task, runCommandBlock(data));
    return;
  }
  LayerManager* manager = layerManager();
  if (manager) clearTextBox(manager, data->messageBox);
  setTaskFrame(task, stateAdvanceOn);
  wakeFrameAt(kFrameDueNow);
}

void continueScenario(Task* task) {
  ScenarioTask* data = taskData(task);
  if (data->comforts) comfortsLeaveStop(data);
  advance(data->script);
  runBlockOrGoOn(task);
}

void stateRunBlock(Task* task) { runBlockOrGoOn(task); }

void stateAdvanceOn(Task* task) {
  ScenarioTask* data = taskData(task);
  // An advance that cannot go on (its block would not shrink) shows what it gathered.
  if (advanceOn(data->script) != 0 || !blockCutShort(data->script)) {
    enterStateFor(task, runCommandBlock(data));
    return;
  }
  wakeFrameAt(kFrameDueNow);
}

void stateWaitReader(Task* task) {
  if (taskData(task)->comforts && answerComfortsReading(task)) return;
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
  LayerManager* manager = layerManager();
  if (comfortsSkipping(taskData(task))) hurryCrossfade(manager);
  if (manager && isTransitionActive(manager)) return;
  continueScenario(task);
}

void stateChoice(Task* task) {
  ScenarioTask* data = taskData(task);
  if (data->comforts && answerComfortsChoosing(task)) return;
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
