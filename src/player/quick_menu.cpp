// The words are laid out once, right-aligned along the bottom edge with a gap between them; a
// word's box is exactly its line, so that a lit word inverts the word alone. A click counts
// for a word from halfway across the gap on either side, so that the row has no dead pixels
// between two words.
#include "player/quick_menu.h"

#include <SDL/SDL_ttf.h>

#include <cstring>

#include "core/input.h"
#include "presentation/layer_manager.h"
#include "presentation/text_box.h"

namespace {

constexpr int kWordGap = 16;     // between two words
constexpr int kRightMargin = 8;  // after the last word

// The game's word for the row, or the English one.
const char* wordText(const Comforts& on, const QuickMenuWord& word) {
  for (int i = 0; i < on.quickMenuTextCount; ++i) {
    if (std::strcmp(on.quickMenuTexts[i].name, word.attribute) == 0) {
      return on.quickMenuTexts[i].text;
    }
  }
  return word.word;
}

// Gives each word its box, right-aligned at the bottom edge; false when one cannot be made.
bool placeWords(QuickMenu* menu, const Comforts& on, LayerManager* manager) {
  int widths[kQuickMenuWords] = {};
  int total = 0;
  for (int i = 0; i < menu->count; ++i) {
    int w = 0, h = 0;
    if (TTF_SizeUTF8(manager->font, wordText(on, *menu->words[i]), &w, &h) != 0) w = 0;
    widths[i] = w > 0 ? w : 1;
    total += widths[i] + (i > 0 ? kWordGap : 0);
  }
  int height = TTF_FontHeight(manager->font);
  menu->top = kScreenHeight - height;
  int x = kScreenWidth - kRightMargin - total;
  if (x < 0) x = 0;
  for (int i = 0; i < menu->count; ++i) {
    TextBox* box = createTextBox(manager, static_cast<int16_t>(x), static_cast<int16_t>(menu->top),
                                 static_cast<uint16_t>(widths[i]), static_cast<uint16_t>(height));
    if (!box) return false;
    menu->boxes[i] = box;
    setTextBoxHidden(manager, box, 1);
    addLine(manager, box, wordText(on, *menu->words[i]));
    x += widths[i] + kWordGap;
  }
  // Boxes made later are drawn first; the row must lie over the message box.
  for (int i = 0; i < menu->count; ++i) raiseTextBox(manager, menu->boxes[i]);
  return true;
}

// The word under (x, y), or -1.
int wordAt(const QuickMenu* menu, int x, int y) {
  if (y < menu->top || y >= kScreenHeight) return -1;
  for (int i = 0; i < menu->count; ++i) {
    const TextBox* box = menu->boxes[i];
    if (x >= box->x - kWordGap / 2 && x < box->x + box->width + kWordGap / 2) return i;
  }
  return -1;
}

}  // namespace

bool createQuickMenu(QuickMenu* menu, const QuickMenuWord* table, int count, const Comforts& on,
                     LayerManager* manager, TextBox* messageBox) {
  *menu = {};
  if (!manager || !manager->font || !messageBox) return false;
  for (int i = 0; i < count && menu->count < kQuickMenuWords; ++i) {
    if (on.*table[i].needs) menu->words[menu->count++] = &table[i];
  }
  if (menu->count == 0 || !placeWords(menu, on, manager)) {
    destroyQuickMenu(menu, manager);
    return false;
  }
  setTextBoxLineFloor(manager, messageBox, menu->top);
  return true;
}

void destroyQuickMenu(QuickMenu* menu, LayerManager* manager) {
  showQuickMenu(menu, manager, false);
  for (TextBox* box : menu->boxes) {
    if (box) setTextBoxHidden(manager, box, 1);
  }
  *menu = {};
}

void showQuickMenu(QuickMenu* menu, LayerManager* manager, bool shown) {
  if (menu->shown == shown || !manager) return;
  menu->shown = shown;
  for (int i = 0; i < menu->count; ++i) setTextBoxHidden(manager, menu->boxes[i], shown ? 0 : 1);
  // A hidden box is not drawn, but what it drew stays until the picture under it is drawn
  // again.
  if (!shown) markWholePicture(manager);
}

void lightQuickMenu(QuickMenu* menu, LayerManager* manager, Task* task) {
  for (int i = 0; i < menu->count; ++i) {
    bool lit = menu->words[i]->lit && menu->words[i]->lit(task);
    if (lit == menu->lit[i]) continue;
    menu->lit[i] = lit;
    setHighlight(manager, menu->boxes[i], lit ? 0 : -1);
  }
}

bool answerQuickMenu(QuickMenu* menu, Task* task, int code, ScenarioState from) {
  if (code != InputClick || !menu->shown) return false;
  int word = wordAt(menu, pointerX(), pointerY());
  if (word < 0) return false;
  menu->words[word]->act(task, from);
  return true;
}
