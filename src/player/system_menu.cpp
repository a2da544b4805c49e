// The system menu's states. Opening it dims the picture with a crossfade, hides the message
// box and shows the menu box; the top menu leads to the slot lists and the credit text, and
// each of them back to the top menu on cancel; cancel in the top menu fades back to the state
// the menu was opened from. Input is not read while a fade runs.
//
// Saving writes the slot and rebuilds the list, so the new save name shows at once. A save that
// could not be written keeps the slot's old file, and the reader must not believe the game is
// saved: the slot's line shows the failure text of the settings for a moment, then the slot's
// real name again. The note is the task's, and each opening of the menu starts without one.
// Loading
// runs the block of commands that rebuilds the saved screen behind the dimmed menu, which
// stays open: the reader sees the loaded picture through it and closes the menu to go on from
// the loaded stop.
//
// What extends the play may ask the reader first before a save replaces another or a save is
// loaded (askFirst), add an entry that begins the story again, and keep keys typed before a
// slot list showed from it: the list then lets its first frame pass without reading input.
#include "player/system_menu.h"

#include <cstdint>

#include "core/engine_clock.h"
#include "core/input.h"
#include "core/scheduler.h"
#include "persistence/local_save.h"
#include "player/list_cursor.h"
#include "player/scenario_task.h"
#include "presentation/layer_manager.h"
#include "presentation/text_box.h"
#include "script/script_context.h"
#include "script/settings.h"
#include "script/text_buffer.h"

namespace {

enum TopEntry { TopSave = 0, TopLoad = 1, TopCredit = 2, TopStartOver = 3 };
constexpr int kTopEntries = 3;    // the menu's own; the extensions may add the one to start over
constexpr int kMenuTextSave = 2;  // the menu texts of the top entries follow in this order

Settings* settingsOf(Task* task) { return scriptSettings(scenarioData(task)->script); }

// How long a slot line tells of a failed save: long enough to read two words.
constexpr uint32_t kFailureShownFor = 2000;

void forgetFailedSave(Task* task) { scenarioData(task)->failedSave = {-1, 0}; }

bool fadeRunning() {
  LayerManager* manager = scenarioLayers();
  return manager && isTransitionActive(manager);
}

// Dims or undims the picture with a crossfade and swaps which of the two boxes shows.
void fadeMenu(Task* task, bool open) {
  ScenarioTask* data = scenarioData(task);
  LayerManager* manager = scenarioLayers();
  if (!manager) return;
  setDimmed(manager, open ? 1 : 0);
  startTransition(manager, 0);
  setTextBoxHidden(manager, data->menuBox, open ? 0 : 1);
  setTextBoxHidden(manager, data->messageBox, open ? 1 : 0);
}

// One line per slot: the name saved in it, or the empty-slot text; the slot of a failed save
// tells of the failure instead while its note lasts.
void buildSlotList(Task* task) {
  ScenarioTask* data = scenarioData(task);
  LayerManager* manager = scenarioLayers();
  clearTextBox(manager, data->menuBox);
  int slots = saveSlotCount(settingsOf(task));
  for (int slot = 0; slot < slots; ++slot) {
    if (slot == data->failedSave.slot) {
      addLine(manager, data->menuBox, saveFailedText(settingsOf(task)));
      continue;
    }
    readSaveName(data->script, data->slotName, slot);
    addLine(manager, data->menuBox, textBufferData(data->slotName));
  }
}

// Once the note of a failed save has lasted its time, the list shows the slot's real name
// again, with the reader's highlight where it was; until then the frame is asked for then.
void expireFailedSave(Task* task) {
  const FailedSave& failed = scenarioData(task)->failedSave;
  if (failed.slot < 0) return;
  if (static_cast<int32_t>(engineTicks() - failed.until) < 0) {
    wakeFrameAt(failed.until);
    return;
  }
  forgetFailedSave(task);
  TextBox* box = scenarioData(task)->menuBox;
  int highlight = box->highlight;
  buildSlotList(task);
  if (highlight >= 0) setHighlight(scenarioLayers(), box, highlight);
}

// Saves the slot; the rebuilt list shows the new name, or for a moment that the save failed.
void saveSlot(Task* task, int slot) {
  ScenarioTask* data = scenarioData(task);
  bool failed = saveLocalSave(data->script, slot) != 0;
  noteSaved(data);
  if (failed) {
    data->failedSave = {slot, engineTicks() + kFailureShownFor};
  } else if (slot == data->failedSave.slot) {
    forgetFailedSave(task);
  }
  setTaskFrame(task, stateBuildSaveList);
}

// The slot at the cursor, once the reader said yes to the question about it.
void saveAtCursor(Task* task) { saveSlot(task, scenarioData(task)->menuCursor); }

// Loads the slot; the menu stays open over the loaded screen.
void loadSlot(Task* task, int slot) {
  ScenarioTask* data = scenarioData(task);
  // A missing or broken slot changes nothing, and the block of the last stop runs again.
  (void)loadLocalSave(data->script, slot);
  data->returnState = runLoadedBlock(data);
}

void loadAtCursor(Task* task) { loadSlot(task, scenarioData(task)->menuCursor); }

// The menu closes, and the story begins again once it has.
void startOver(Task* task) {
  scenarioData(task)->returnState = stateStartOver;
  fadeMenu(task, false);
  setTaskFrame(task, stateMenuFadeOut);
}

// The first frame of a slot list when the extensions keep typed-ahead input from it: what that
// frame's input holds may have been pressed before the list could be seen.
void stateSaveListShown(Task* task) { setTaskFrame(task, stateSaveList); }
void stateLoadListShown(Task* task) { setTaskFrame(task, stateLoadList); }

// The slot lists answer like any list; the result is the slot to act on, or -1.
int answerSlotList(Task* task) {
  ScenarioTask* data = scenarioData(task);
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

// The index of the first entry the extensions add after the top menu's own and the one that
// starts over, when they give that.
int firstExtraEntry(ScenarioTask* data) {
  return startOverEntry(data) ? TopStartOver + 1 : kTopEntries;
}

// The top menu's own entries, the one to start over, then the others the extensions add.
int topEntryCount(ScenarioTask* data) {
  int first = firstExtraEntry(data);
  int count = first;
  while (extraTopEntry(data, count - first)) ++count;
  return count;
}

void takeTopEntry(Task* task) {
  ScenarioTask* data = scenarioData(task);
  int first = firstExtraEntry(data);
  if (data->menuCursor >= first) {
    ScenarioState entered = extraTopEntryState(data, data->menuCursor - first);
    if (entered) setTaskFrame(task, entered);
    return;
  }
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
      LayerManager* manager = scenarioLayers();
      clearTextBox(manager, data->menuBox);
      setText(manager, data->menuBox, creditText(settingsOf(task)));
      setTaskFrame(task, stateCredit);
      break;
    }
    case TopStartOver:
      if (!askFirst(task, ActStartOver, startOver)) startOver(task);
      break;
    default:
      break;
  }
}

// Dims the picture and shows the menu box, then waits for the fade in state fadeIn.
void openMenu(Task* task, ScenarioState fadeIn) {
  forgetFailedSave(task);
  noteMenuOpening(scenarioData(task));
  fadeMenu(task, true);
  clearTextBox(scenarioLayers(), scenarioData(task)->menuBox);
  setTaskFrame(task, fadeIn);
}

// The fade of an opening straight at a slot list ends at that list, nothing highlighted.
void fadeInTo(Task* task, ScenarioState list) {
  if (fadeRunning()) return;
  scenarioData(task)->menuCursor = -1;
  setTaskFrame(task, list);
}

void fadeInToSaveList(Task* task) { fadeInTo(task, stateBuildSaveList); }

void fadeInToLoadList(Task* task) { fadeInTo(task, stateBuildLoadList); }

}  // namespace

void stateOpenMenu(Task* task) { openMenu(task, stateMenuFadeIn); }

void stateOpenMenuAtSave(Task* task) { openMenu(task, fadeInToSaveList); }

void stateOpenMenuAtLoad(Task* task) { openMenu(task, fadeInToLoadList); }

void openMenuWith(Task* task, ScenarioState fadeIn) { openMenu(task, fadeIn); }

bool menuFading() { return fadeRunning(); }

void stateMenuFadeIn(Task* task) {
  if (!fadeRunning()) setTaskFrame(task, stateBuildTopMenu);
}

void stateBuildTopMenu(Task* task) {
  ScenarioTask* data = scenarioData(task);
  LayerManager* manager = scenarioLayers();
  forgetFailedSave(task);
  clearTextBox(manager, data->menuBox);
  for (int entry = 0; entry < kTopEntries; ++entry) {
    addLine(manager, data->menuBox, menuText(settingsOf(task), kMenuTextSave + entry));
  }
  const char* startOverText = startOverEntry(data);
  if (startOverText) addLine(manager, data->menuBox, startOverText);
  for (int extra = 0; const char* text = extraTopEntry(data, extra); ++extra) {
    addLine(manager, data->menuBox, text);
  }
  data->menuCursor = -1;
  setTaskFrame(task, stateTopMenu);
}

void stateTopMenu(Task* task) {
  ScenarioTask* data = scenarioData(task);
  switch (answerList(data->menuBox, &data->menuCursor, topEntryCount(data), currentInput())) {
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
  noteResume(scenarioData(task));
  setTaskFrame(task, scenarioData(task)->returnState);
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
  if (ScenarioState screen = slotScreenFor(scenarioData(task), true)) {
    setTaskFrame(task, screen);
    return;
  }
  buildSlotList(task);
  setTaskFrame(task, typeAheadIgnored(scenarioData(task)) ? stateSaveListShown : stateSaveList);
}

void stateBuildLoadList(Task* task) {
  forgetFailedSave(task);
  if (ScenarioState screen = slotScreenFor(scenarioData(task), false)) {
    setTaskFrame(task, screen);
    return;
  }
  buildSlotList(task);
  setTaskFrame(task, typeAheadIgnored(scenarioData(task)) ? stateLoadListShown : stateLoadList);
}

// The cursor stays on the slot but the rebuilt list shows no highlight, so a second Return
// saves into the same slot again.
void stateSaveList(Task* task) {
  int slot = answerSlotList(task);
  if (slot >= 0) {
    if (!slotHoldsSave(slot) || !askFirst(task, ActOverwrite, saveAtCursor)) saveSlot(task, slot);
  } else if (task->onFrame == stateSaveList) {
    expireFailedSave(task);
  }
}

void stateLoadList(Task* task) {
  int slot = answerSlotList(task);
  if (slot < 0) return;
  if (slotHoldsSave(slot) && askFirst(task, ActLoad, loadAtCursor)) return;
  loadSlot(task, slot);
}
