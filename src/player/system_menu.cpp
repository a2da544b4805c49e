// The system menu's states. Opening it dims the picture with a crossfade, hides the message
// box and shows the menu box; the top menu leads to the slot lists and the credit text, and
// each of them back to the top menu on cancel; cancel in the top menu fades back to the state
// the menu was opened from. Input is not read while a fade runs.
//
// Saving writes the slot and rebuilds the list, so the new save name shows at once. Loading
// runs the block of commands that rebuilds the saved screen behind the dimmed menu, which
// stays open: the reader sees the loaded picture through it and closes the menu to go on from
// the loaded stop.
#include "player/system_menu.h"

#include "core/engine_context.h"
#include "core/input.h"
#include "core/scheduler.h"
#include "persistence/local_save.h"
#include "player/command_block.h"
#include "player/list_cursor.h"
#include "player/reader_comforts.h"
#include "player/scenario_task.h"
#include "presentation/layer_manager.h"
#include "presentation/text_box.h"
#include "script/script_context.h"
#include "script/settings.h"
#include "script/text_buffer.h"

namespace {

enum TopEntry { TopSave = 0, TopLoad = 1, TopCredit = 2, kTopEntries = 3 };
constexpr int kMenuTextSave = 2;  // the menu texts of the top entries follow in this order

ScenarioTask* taskData(Task* task) { return static_cast<ScenarioTask*>(task->userData); }

LayerManager* layerManager() {
  return static_cast<LayerManager*>(engineGet(EngineSlotLayerManager));
}

Settings* settingsOf(Task* task) { return scriptSettings(taskData(task)->script); }

bool fadeRunning() {
  LayerManager* manager = layerManager();
  return manager && isTransitionActive(manager);
}

// Dims or undims the picture with a crossfade and swaps which of the two boxes shows.
void fadeMenu(Task* task, bool open) {
  ScenarioTask* data = taskData(task);
  LayerManager* manager = layerManager();
  if (!manager) return;
  setDimmed(manager, open ? 1 : 0);
  startTransition(manager, 0);
  setTextBoxHidden(manager, data->menuBox, open ? 0 : 1);
  setTextBoxHidden(manager, data->messageBox, open ? 1 : 0);
}

// One line per slot: the name saved in it, or the empty-slot text.
void buildSlotList(Task* task) {
  ScenarioTask* data = taskData(task);
  LayerManager* manager = layerManager();
  clearTextBox(manager, data->menuBox);
  int slots = saveSlotCount(settingsOf(task));
  for (int slot = 0; slot < slots; ++slot) {
    readSaveName(data->script, data->slotName, slot);
    addLine(manager, data->menuBox, textBufferData(data->slotName));
  }
}

// The slot lists answer like any list; the result is the slot to act on, or -1.
int answerSlotList(Task* task) {
  ScenarioTask* data = taskData(task);
  int slots = saveSlotCount(settingsOf(task));
  switch (answerList(data->menuBox, &data->menuCursor, slots, currentInput())) {
    case ListTake:
      return data->menuCursor;
    case ListCancel:
      setTaskFrame(task, stateBuildTopMenu);
      return -1;
    default:
      return -1;
  }
}

void takeTopEntry(Task* task) {
  ScenarioTask* data = taskData(task);
  switch (data->menuCursor) {
    case TopSave:
      data->menuCursor = -1;
      setTaskFrame(task, stateBuildSaveList);
      break;
    case TopLoad:
      data->menuCursor = -1;
      setTaskFrame(task, stateBuildLoadList);
      break;
    case TopCredit: {
      LayerManager* manager = layerManager();
      clearTextBox(manager, data->menuBox);
      setText(manager, data->menuBox, creditText(settingsOf(task)));
      setTaskFrame(task, stateCredit);
      break;
    }
    default:
      break;
  }
}

}  // namespace

void stateOpenMenu(Task* task) {
  fadeMenu(task, true);
  clearTextBox(layerManager(), taskData(task)->menuBox);
  setTaskFrame(task, stateMenuFadeIn);
}

void stateMenuFadeIn(Task* task) {
  if (!fadeRunning()) setTaskFrame(task, stateBuildTopMenu);
}

void stateBuildTopMenu(Task* task) {
  ScenarioTask* data = taskData(task);
  LayerManager* manager = layerManager();
  clearTextBox(manager, data->menuBox);
  for (int entry = 0; entry < kTopEntries; ++entry) {
    addLine(manager, data->menuBox, menuText(settingsOf(task), kMenuTextSave + entry));
  }
  data->menuCursor = -1;
  setTaskFrame(task, stateTopMenu);
}

void stateTopMenu(Task* task) {
  ScenarioTask* data = taskData(task);
  switch (answerList(data->menuBox, &data->menuCursor, kTopEntries, currentInput())) {
    case ListTake:
      takeTopEntry(task);
      break;
    case ListCancel:
      fadeMenu(task, false);
      setTaskFrame(task, stateMenuFadeOut);
      break;
    default:
      break;
  }
}

void stateMenuFadeOut(Task* task) {
  if (fadeRunning()) return;
  if (taskData(task)->comforts) comfortsResume(taskData(task));
  setTaskFrame(task, taskData(task)->returnState);
}

void stateCredit(Task* task) {
  switch (currentInput()) {
    case InputDecide:
    case InputCancel:
    case InputClick:
    case InputRightClick:
      setTaskFrame(task, stateBuildTopMenu);
      break;
    default:
      break;
  }
}

void stateBuildSaveList(Task* task) {
  buildSlotList(task);
  setTaskFrame(task, stateSaveList);
}

void stateBuildLoadList(Task* task) {
  buildSlotList(task);
  setTaskFrame(task, stateLoadList);
}

// The cursor stays on the slot but the rebuilt list shows no highlight, so a second Return
// saves into the same slot again.
void stateSaveList(Task* task) {
  int slot = answerSlotList(task);
  if (slot < 0) return;
  saveLocalSave(taskData(task)->script, slot);
  if (taskData(task)->comforts) comfortsSaved(taskData(task));
  setTaskFrame(task, stateBuildSaveList);
}

void stateLoadList(Task* task) {
  int slot = answerSlotList(task);
  if (slot < 0) return;
  ScenarioTask* data = taskData(task);
  // A missing or broken slot changes nothing, and the block of the last stop runs again.
  if (data->comforts) comfortsLoading(data);
  (void)loadLocalSave(data->script, slot);
  if (runCommandBlock(data) == BlockChoices) {
    data->choiceCursor = -1;
    data->returnState = stateChoice;
  } else {
    data->returnState = stateWaitReader;
  }
}
