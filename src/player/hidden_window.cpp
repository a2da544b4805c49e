// Hiding only stops the box being drawn; the story stays at its stop, and what the box showed
// comes back as it was.
#include "player/hidden_window.h"

#include "core/input.h"
#include "core/scheduler.h"
#include "presentation/layer_manager.h"
#include "presentation/text_box.h"

void hideWindow(Task* task, ScenarioState from) {
  ScenarioTask* data = scenarioData(task);
  data->returnState = from;
  LayerManager* manager = scenarioLayers();
  setTextBoxHidden(manager, data->messageBox, 1);
  // A hidden box is not drawn, but what it drew stays until the picture under it is drawn
  // again.
  markWholePicture(manager);
  setTaskFrame(task, stateWindowHidden);
}

void stateWindowHidden(Task* task) {
  int code = currentInput();
  if (code == InputNone || code == InputPointerMove) return;
  ScenarioTask* data = scenarioData(task);
  setTextBoxHidden(scenarioLayers(), data->messageBox, 0);
  noteResume(data);
  setTaskFrame(task, data->returnState);
}
