#include "player/list_cursor.h"

#include "core/engine_context.h"
#include "core/input.h"
#include "presentation/layer_manager.h"
#include "presentation/text_box.h"

namespace {

// Highlights line index of the box (-1 shows none).
void highlight(TextBox* box, int index) {
  auto* manager = static_cast<LayerManager*>(engineGet(EngineSlotLayerManager));
  if (manager) setHighlight(manager, box, index);
}

bool isEntry(int index, int count) { return index >= 0 && index < count; }

// The entry under the pointer, or -1. A line of the box past the entries (a note that a quick
// save put under a choice list) is no entry: the pointer neither highlights nor takes it.
int entryAt(const TextBox* box, int count) {
  int line = lineAt(box, pointerX(), pointerY());
  return isEntry(line, count) ? line : -1;
}

}  // namespace

ListRequest answerList(TextBox* box, int* cursor, int count, int code) {
  switch (code) {
    case InputUp:
      if (--*cursor < 0) *cursor = count - 1;
      highlight(box, *cursor);
      return ListNothing;
    case InputDown:
      if (++*cursor >= count) *cursor = 0;
      highlight(box, *cursor);
      return ListNothing;
    case InputPointerMove: {
      int line = entryAt(box, count);
      if (line >= 0) {
        highlight(box, line);
        *cursor = line;
      }
      return ListNothing;
    }
    case InputClick: {
      int line = entryAt(box, count);
      highlight(box, line);
      *cursor = line;
      return line >= 0 ? ListTake : ListNothing;
    }
    case InputDecide:
      return isEntry(*cursor, count) ? ListTake : ListNothing;
    case InputCancel:
    case InputRightClick:
      return ListCancel;
    default:
      return ListNothing;
  }
}
