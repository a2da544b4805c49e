// The quick slot is one more save file beside the numbered slots, written and read by the same
// code as they are; only its path and its confirming line are its own.
#include "player/quick_slot.h"

#include "core/scheduler.h"
#include "persistence/local_save.h"
#include "player/scenario_task.h"
#include "presentation/text_box.h"
#include "script/script_context.h"
#include "script/settings.h"
#include "script/text_buffer.h"

namespace {

// The short line that says what a quick save or load did, under what the window shows.
void addNote(QuickSlot* quick, ScenarioTask* data, const char* what, bool withName) {
  textBufferSet(quick->note, what);
  if (withName) {
    TextBuffer* name = createTextBuffer();
    if (name) {
      (void)readSaveNameFrom(data->script, name, kQuickSavePath);
      (void)textBufferAppend(quick->note, textBufferData(name));
      destroyTextBuffer(name);
    }
  }
  addLine(scenarioLayers(), data->messageBox, textBufferData(quick->note));
}

}  // namespace

bool createQuickSlot(QuickSlot* quick) {
  quick->note = createTextBuffer();
  return quick->note != nullptr;
}

void destroyQuickSlot(QuickSlot* quick) {
  destroyTextBuffer(quick->note);
  quick->note = nullptr;
}

void quickSave(QuickSlot* quick, ScenarioTask* data) {
  int failed = saveLocalSaveAs(data->script, kQuickSavePath);
  noteSaved(data);
  // The old quick save stays as it was; the reader is told, in the game's own words.
  addNote(quick, data,
          failed ? saveFailedText(scriptSettings(data->script)) : "Quick save: ", !failed);
}

void quickLoad(QuickSlot* quick, Task* task) {
  ScenarioTask* data = scenarioData(task);
  if (loadLocalSaveFrom(data->script, kQuickSavePath) != 0) {
    addNote(quick, data, "No quick save yet", false);
    return;
  }
  ScenarioState reading = runLoadedBlock(data);
  addNote(quick, data, "Quick load: ", true);
  setTaskFrame(task, reading);
  noteResume(data);
}
