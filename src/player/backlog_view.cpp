// The backlog is laid out once, when it opens, by the same line rule as the message box (the
// layout of setText), into a list of lines; scrolling only puts the lines of the window's
// range into the box again. Entries are parted by a blank line, and a choice taken is marked
// as one with "> " before its text.
#include "player/backlog_view.h"

#include <SDL/SDL_ttf.h>

#include "core/input.h"
#include "core/scheduler.h"
#include "player/backlog.h"
#include "player/comfort_keys.h"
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

// How many lines the box shows at once; at least one.
int visibleLines(const BacklogView* c, LayerManager* manager) {
  int height = manager->font ? TTF_FontHeight(manager->font) : 0;
  int lines = height > 0 ? c->box->height / height : 1;
  return lines > 0 ? lines : 1;
}

int lastTop(const BacklogView* c, LayerManager* manager) {
  int top = stringListCount(c->lines) - visibleLines(c, manager);
  return top > 0 ? top : 0;
}

// Appends the lines of text at the box's width; false when memory is short.
bool layOut(LayerManager* manager, const BacklogView* c, const char* text, TextBuffer* line) {
  const char* p = text;
  while (*p) {
    TextLine next = nextTextLineWith(manager->glyphCache, manager->font, p, c->box->width);
    if (next.advance < 0) return true;
    if (next.bytes > 0 && (textBufferSetN(line, p, next.bytes) != 0 ||
                           stringListAppend(c->lines, textBufferData(line)) < 0)) {
      return false;
    }
    p += next.advance;
  }
  return true;
}

// The whole backlog as lines, oldest first; as much of it as memory allows.
void layOutBacklog(BacklogView* c, LayerManager* manager) {
  stringListClear(c->lines);
  if (!manager->font) return;
  TextBuffer* text = createTextBuffer();
  TextBuffer* line = createTextBuffer();
  bool ok = text && line;
  for (int i = 0; ok && i < backlogCount(c->backlog); ++i) {
    const BacklogEntry* entry = backlogEntry(c->backlog, i);
    if (i > 0) ok = stringListAppend(c->lines, kGap) >= 0;
    ok = ok && textBufferSet(text, entry->kind == BacklogChoice ? kChoiceMark : "") == 0 &&
         textBufferAppend(text, entry->text) == 0 && layOut(manager, c, textBufferData(text), line);
  }
  destroyTextBuffer(text);
  destroyTextBuffer(line);
}

void showLines(BacklogView* c, LayerManager* manager) {
  clearTextBox(manager, c->box);
  int end = c->top + visibleLines(c, manager);
  int count = stringListCount(c->lines);
  for (int i = c->top; i < end && i < count; ++i) {
    addLine(manager, c->box, stringListGet(c->lines, i));
  }
}

void scrollBy(BacklogView* c, LayerManager* manager, int lines) {
  int top = c->top + lines;
  int last = lastTop(c, manager);
  if (top > last) top = last;
  if (top < 0) top = 0;
  if (top == c->top) return;
  c->top = top;
  showLines(c, manager);
}

void closeBacklog(BacklogView* view, Task* task) {
  ScenarioTask* data = scenarioData(task);
  LayerManager* manager = scenarioLayers();
  setDimmed(manager, 0);
  setTextBoxHidden(manager, view->box, 1);
  clearTextBox(manager, view->box);
  setTextBoxHidden(manager, data->messageBox, 0);
  noteResume(data);
  setTaskFrame(task, data->returnState);
}

}  // namespace

bool createBacklogView(BacklogView* view, LayerManager* manager) {
  *view = {};
  view->backlog = createBacklog(kBacklogCapacity);
  view->lines = createStringList();
  view->box = createTextBox(manager, kBoxX, kBoxY, kBoxWidth, kBoxHeight);
  if (view->box) setTextBoxHidden(manager, view->box, 1);
  if (view->backlog && view->lines && view->box) return true;
  destroyBacklogView(view);
  return false;
}

void destroyBacklogView(BacklogView* view) {
  destroyBacklog(view->backlog);
  destroyStringList(view->lines);
  *view = {};
}

void backlogMessageShown(BacklogView* view, const char* text) {
  if (view->backlog) (void)backlogAdd(view->backlog, BacklogMessage, text);
}

void backlogChoiceTaken(BacklogView* view, const char* text) {
  if (view->backlog && text) (void)backlogAdd(view->backlog, BacklogChoice, text);
}

bool openBacklog(BacklogView* c, Task* task, ScenarioState from) {
  ScenarioTask* data = scenarioData(task);
  LayerManager* manager = scenarioLayers();
  if (!manager || backlogCount(c->backlog) == 0) return false;
  layOutBacklog(c, manager);
  c->top = lastTop(c, manager);
  data->returnState = from;
  setDimmed(manager, 1);
  setTextBoxHidden(manager, data->messageBox, 1);
  setTextBoxHidden(manager, c->box, 0);
  showLines(c, manager);
  return true;
}

void answerBacklog(BacklogView* c, Task* task) {
  LayerManager* manager = scenarioLayers();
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
      if (c->top >= lastTop(c, manager)) {
        closeBacklog(c, task);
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
      closeBacklog(c, task);
      break;
    default:
      break;
  }
}
