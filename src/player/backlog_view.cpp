// The backlog is laid out once, when it opens, by the same line rule as the message box (the
// layout of setText), into a list of lines; scrolling only puts the lines of the window's
// range into the box again. Entries are parted by a blank line, and a choice taken is marked
// as one with "> " before its text.
#include "player/backlog_view.h"

#include <SDL/SDL_ttf.h>

#include "core/engine_context.h"
#include "core/input.h"
#include "core/scheduler.h"
#include "player/backlog.h"
#include "player/reader_comforts.h"
#include "presentation/layer_manager.h"
#include "presentation/text_box.h"
#include "script/containers.h"
#include "script/text_buffer.h"

namespace {

constexpr int16_t kBoxX = 20;
constexpr int16_t kBoxY = 20;
constexpr uint16_t kBoxWidth = 600;
constexpr uint16_t kBoxHeight = 440;
constexpr int kWheelLines = 3;
constexpr char kChoiceMark[] = "> ";
constexpr char kGap[] = " ";  // a line of one blank is an empty line

ScenarioTask* taskData(Task* task) { return static_cast<ScenarioTask*>(task->userData); }

LayerManager* layerManager() {
  return static_cast<LayerManager*>(engineGet(EngineSlotLayerManager));
}

// How many lines the box shows at once; at least one.
int visibleLines(const ReaderComforts* c, LayerManager* manager) {
  int height = manager->font ? TTF_FontHeight(manager->font) : 0;
  int lines = height > 0 ? c->backlogBox->height / height : 1;
  return lines > 0 ? lines : 1;
}

int lastTop(const ReaderComforts* c, LayerManager* manager) {
  int top = stringListCount(c->backlogLines) - visibleLines(c, manager);
  return top > 0 ? top : 0;
}

// Appends the lines of text at the box's width; false when memory is short.
bool layOut(LayerManager* manager, const ReaderComforts* c, const char* text, TextBuffer* line) {
  const char* p = text;
  while (*p) {
    TextLine next = nextTextLineWith(manager->glyphCache, manager->font, p, c->backlogBox->width);
    if (next.advance < 0) return true;
    if (next.bytes > 0 && (textBufferSetN(line, p, next.bytes) != 0 ||
                           stringListAppend(c->backlogLines, textBufferData(line)) < 0)) {
      return false;
    }
    p += next.advance;
  }
  return true;
}

// The whole backlog as lines, oldest first; as much of it as memory allows.
void layOutBacklog(ReaderComforts* c, LayerManager* manager) {
  stringListClear(c->backlogLines);
  if (!manager->font) return;
  TextBuffer* text = createTextBuffer();
  TextBuffer* line = createTextBuffer();
  bool ok = text && line;
  for (int i = 0; ok && i < backlogCount(c->backlog); ++i) {
    const BacklogEntry* entry = backlogEntry(c->backlog, i);
    if (i > 0) ok = stringListAppend(c->backlogLines, kGap) >= 0;
    ok = ok && textBufferSet(text, entry->kind == BacklogChoice ? kChoiceMark : "") == 0 &&
         textBufferAppend(text, entry->text) == 0 && layOut(manager, c, textBufferData(text), line);
  }
  destroyTextBuffer(text);
  destroyTextBuffer(line);
}

void showLines(ReaderComforts* c, LayerManager* manager) {
  clearTextBox(manager, c->backlogBox);
  int end = c->backlogTop + visibleLines(c, manager);
  int count = stringListCount(c->backlogLines);
  for (int i = c->backlogTop; i < end && i < count; ++i) {
    addLine(manager, c->backlogBox, stringListGet(c->backlogLines, i));
  }
}

void scrollBy(ReaderComforts* c, LayerManager* manager, int lines) {
  int top = c->backlogTop + lines;
  int last = lastTop(c, manager);
  if (top > last) top = last;
  if (top < 0) top = 0;
  if (top == c->backlogTop) return;
  c->backlogTop = top;
  showLines(c, manager);
}

void closeBacklog(Task* task) {
  ScenarioTask* data = taskData(task);
  LayerManager* manager = layerManager();
  setDimmed(manager, 0);
  setTextBoxHidden(manager, data->comforts->backlogBox, 1);
  clearTextBox(manager, data->comforts->backlogBox);
  setTextBoxHidden(manager, data->messageBox, 0);
  comfortsResume(data);
  setTaskFrame(task, data->returnState);
}

}  // namespace

TextBox* createBacklogBox(LayerManager* manager) {
  TextBox* box = createTextBox(manager, kBoxX, kBoxY, kBoxWidth, kBoxHeight);
  if (box) setTextBoxHidden(manager, box, 1);
  return box;
}

void openBacklog(Task* task, ScenarioState from) {
  ScenarioTask* data = taskData(task);
  ReaderComforts* c = data->comforts;
  LayerManager* manager = layerManager();
  if (!manager || backlogCount(c->backlog) == 0) return;
  layOutBacklog(c, manager);
  c->backlogTop = lastTop(c, manager);
  data->returnState = from;
  setDimmed(manager, 1);
  setTextBoxHidden(manager, data->messageBox, 1);
  setTextBoxHidden(manager, c->backlogBox, 0);
  showLines(c, manager);
  setTaskFrame(task, stateBacklog);
}

void stateBacklog(Task* task) {
  ReaderComforts* c = taskData(task)->comforts;
  LayerManager* manager = layerManager();
  int page = visibleLines(c, manager);
  switch (currentInput()) {
    case InputUp:
      scrollBy(c, manager, -1);
      break;
    case InputDown:
      scrollBy(c, manager, 1);
      break;
    case InputWheelUp:
      scrollBy(c, manager, -kWheelLines);
      break;
    case InputWheelDown:
      if (c->backlogTop >= lastTop(c, manager)) {
        closeBacklog(task);
      } else {
        scrollBy(c, manager, kWheelLines);
      }
      break;
    case InputPageUp:
      scrollBy(c, manager, -page);
      break;
    case InputPageDown:
      scrollBy(c, manager, page);
      break;
    case InputCancel:
    case InputRightClick:
      closeBacklog(task);
      break;
    default:
      break;
  }
}
