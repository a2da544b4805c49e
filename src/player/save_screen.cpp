// The screen is a handful of text boxes of its own, made once and hidden while it does not
// show: a heading, and per row a box that draws the slot's picture and a box beside it with the
// slot's lines. Opening it hides the menu box, closing it shows the menu box again; both ask
// for the whole picture, since a box that is hidden leaves its pixels behind until the layers
// are drawn again. Every page turn or save builds the rows anew from the files: the name and
// message streamed from the save, the picture read from the file beside it.
//
// Saving writes the save first and the picture only once the save is in place, so a failed
// save keeps both old files, a pair that belongs together; a picture that cannot be written
// takes the old one away, and the slot shows its name alone.
#include "player/save_screen.h"

#include <cstdio>

#include "core/diagnostics.h"
#include "core/engine_alloc.h"
#include "core/engine_clock.h"
#include "core/input.h"
#include "core/scheduler.h"
#include "persistence/local_save.h"
#include "persistence/png_file.h"
#include "persistence/save_file.h"
#include "player/comfort_keys.h"
#include "player/scenario_task.h"
#include "player/system_menu.h"
#include "presentation/layer_manager.h"
#include "presentation/slot_picture.h"
#include "presentation/text_box.h"
#include "script/comforts.h"
#include "script/script_context.h"
#include "script/settings.h"
#include "script/text_buffer.h"

namespace {

constexpr int kPathSize = 32;
constexpr int kPictureWidth = kScreenWidth / kSlotPictureFactor;
constexpr int kPictureHeight = kScreenHeight / kSlotPictureFactor;
// A picture file of the kept size is a few tens of kilobytes; anything far larger is no such.
constexpr long kPictureFileCap = 1L << 20;
// The bytes of a message's first line a row shows: more than a row of the screen holds.
constexpr int kMessageBytes = 240;
// How long a row tells of a failed save, as the menu's lists do.
constexpr uint32_t kFailureShownFor = 2000;

// Where the rows lie: the heading on top, then a row of picture and lines per slot.
constexpr int kLeft = 20;
constexpr int kTop = 40;
constexpr int kRowStep = kPictureHeight + 24;
constexpr int kLinesLeft = kLeft + kPictureWidth + 12;
constexpr int kLinesWidth = kScreenWidth - kLinesLeft - kLeft;

Settings* settingsOf(Task* task) { return scriptSettings(scenarioData(task)->script); }

int slotCount(Task* task) { return saveSlotCount(settingsOf(task)); }

int pageCount(Task* task) {
  int slots = slotCount(task);
  return slots > 0 ? (slots + kSlotsPerPage - 1) / kSlotsPerPage : 1;
}

void showBoxes(SaveScreen* screen, LayerManager* manager, bool shown) {
  setTextBoxHidden(manager, screen->heading, shown ? 0 : 1);
  for (int row = 0; row < kSlotsPerPage; ++row) {
    setTextBoxHidden(manager, screen->rows[row], shown ? 0 : 1);
    setTextBoxHidden(manager, screen->pictures[row], shown ? 0 : 1);
    if (!shown) setTextBoxPicture(manager, screen->pictures[row], nullptr);
  }
}

// The lines of one row: the slot's number and name, and when the save kept its picture, the
// first line of its message under them.
void buildRow(SaveScreen* screen, Task* task, int row, int slot) {
  ScenarioTask* data = scenarioData(task);
  LayerManager* manager = scenarioLayers();
  char path[kPathSize];
  slotPicturePath(path, kPathSize, slot);
  SDL_Surface* picture = loadSlotPicture(path, kPictureFileCap, kPictureWidth, kPictureHeight);
  setTextBoxPicture(manager, screen->pictures[row], picture);
  setTextBoxHidden(manager, screen->pictures[row], picture ? 0 : 1);
  char number[16];
  std::snprintf(number, sizeof number, "%d  ", slot + 1);
  textBufferSet(screen->text, number);
  if (slot == data->failedSave.slot) {
    textBufferAppend(screen->text, saveFailedText(settingsOf(task)));
  } else {
    readSaveName(data->script, screen->part, slot);
    textBufferAppend(screen->text, textBufferData(screen->part));
  }
  if (picture) {
    readSaveMessage(data->script, screen->part, slot, kMessageBytes);
    textBufferAppend(screen->text, "\n");
    textBufferAppend(screen->text, textBufferData(screen->part));
  }
  clearTextBox(manager, screen->rows[row]);
  setText(manager, screen->rows[row], textBufferData(screen->text));
  setTextBoxHidden(manager, screen->rows[row], 0);
  setHighlight(manager, screen->rows[row], slot == screen->cursor ? 0 : -1);
}

// The heading, with the page shown of how many, and the rows of the page.
void buildPage(SaveScreen* screen, Task* task) {
  LayerManager* manager = scenarioLayers();
  char line[96];
  std::snprintf(line, sizeof line, "%s   %d/%d",
                screen->saving ? screen->saveHeading : screen->loadHeading, screen->page + 1,
                pageCount(task));
  clearTextBox(manager, screen->heading);
  setText(manager, screen->heading, line);
  int slots = slotCount(task);
  for (int row = 0; row < kSlotsPerPage; ++row) {
    int slot = screen->page * kSlotsPerPage + row;
    if (slot < slots) {
      buildRow(screen, task, row, slot);
    } else {
      clearTextBox(manager, screen->rows[row]);
      setTextBoxHidden(manager, screen->rows[row], 1);
      setTextBoxPicture(manager, screen->pictures[row], nullptr);
      setTextBoxHidden(manager, screen->pictures[row], 1);
    }
  }
  markWholePicture(manager);
}

void highlightSlot(SaveScreen* screen, int slot) {
  LayerManager* manager = scenarioLayers();
  screen->cursor = slot;
  for (int row = 0; row < kSlotsPerPage; ++row) {
    int shown = screen->page * kSlotsPerPage + row;
    setHighlight(manager, screen->rows[row], shown == slot ? 0 : -1);
  }
}

bool inside(const TextBox* box, int x, int y) {
  return !box->hidden && x >= box->x && y >= box->y && x < box->x + box->width &&
         y < box->y + box->height;
}

// The slot of the row under the pointer (its picture or its lines), or -1.
int slotAt(SaveScreen* screen, Task* task) {
  int x = pointerX();
  int y = pointerY();
  for (int row = 0; row < kSlotsPerPage; ++row) {
    int slot = screen->page * kSlotsPerPage + row;
    if (slot >= slotCount(task)) break;
    if (inside(screen->rows[row], x, y) || inside(screen->pictures[row], x, y)) return slot;
  }
  return -1;
}

// Turns the page by step, round the pages; a highlight keeps its row where the new page has it.
void turnPage(SaveScreen* screen, Task* task, int step) {
  int pages = pageCount(task);
  int row = screen->cursor >= 0 ? screen->cursor % kSlotsPerPage : -1;
  screen->page = ((screen->page + step) % pages + pages) % pages;
  int slot = row >= 0 ? screen->page * kSlotsPerPage + row : -1;
  screen->cursor = slot < slotCount(task) ? slot : -1;
  buildPage(screen, task);
}

// Up and Down move round every slot, turning the page where the cursor leaves it.
void moveCursor(SaveScreen* screen, Task* task, int step) {
  int slots = slotCount(task);
  if (slots <= 0) return;
  int slot = screen->cursor;
  if (slot < 0) slot = step > 0 ? screen->page * kSlotsPerPage - 1 : screen->page * kSlotsPerPage;
  slot = ((slot + step) % slots + slots) % slots;
  int page = slot / kSlotsPerPage;
  screen->cursor = slot;
  if (page != screen->page) {
    screen->page = page;
    buildPage(screen, task);
  } else {
    highlightSlot(screen, slot);
  }
}

void saveInto(SaveScreen* screen, Task* task, int slot) {
  ScenarioTask* data = scenarioData(task);
  bool failed = saveLocalSave(data->script, slot) != 0;
  // A picture beside a save that failed would show a screen the old save does not hold.
  if (!failed) (void)writeSlotPicture(screen->picture, slot);
  noteSaved(data);
  if (failed) {
    data->failedSave = {slot, engineTicks() + kFailureShownFor};
  } else if (slot == data->failedSave.slot) {
    data->failedSave = {-1, 0};
  }
  buildPage(screen, task);
}

void loadFrom(SaveScreen* screen, Task* task, int slot) {
  ScenarioTask* data = scenarioData(task);
  // A missing or broken slot changes nothing, and the block of the last stop runs again.
  (void)loadLocalSave(data->script, slot);
  data->returnState = runLoadedBlock(data);
  // The kept picture is of the screen before the load; a save made now would hold another.
  dropMenuPicture(screen);
  buildPage(screen, task);
}

void takeNow(SaveScreen* screen, Task* task, int slot) {
  if (screen->saving) {
    saveInto(screen, task, slot);
  } else {
    loadFrom(screen, task, slot);
  }
}

// A slot that holds a save is overwritten or loaded only after the reader says yes, when the
// extensions ask first; an empty slot loses nothing.
void take(SaveScreen* screen, Task* task, int slot) {
  if (screen->takeConfirmed && slotHoldsSave(slot)) {
    screen->pending = slot;
    if (askFirst(task, screen->saving ? ActOverwrite : ActLoad, screen->takeConfirmed)) return;
  }
  takeNow(screen, task, slot);
}

void closeScreen(SaveScreen* screen, Task* task) {
  LayerManager* manager = scenarioLayers();
  showBoxes(screen, manager, false);
  setTextBoxHidden(manager, scenarioData(task)->menuBox, 0);
  markWholePicture(manager);
  setTaskFrame(task, stateBuildTopMenu);
}

// Once the note of a failed save has lasted its time, its row shows the slot's name again.
void expireFailedSave(SaveScreen* screen, Task* task) {
  ScenarioTask* data = scenarioData(task);
  if (data->failedSave.slot < 0) return;
  if (static_cast<int32_t>(engineTicks() - data->failedSave.until) < 0) {
    wakeFrameAt(data->failedSave.until);
    return;
  }
  data->failedSave = {-1, 0};
  buildPage(screen, task);
}

}  // namespace

bool createSaveScreen(SaveScreen* screen, const Comforts& on, LayerManager* manager) {
  *screen = {};
  screen->saveHeading = on.saveHeading;
  screen->loadHeading = on.loadHeading;
  screen->cursor = -1;
  screen->text = createTextBuffer();
  screen->part = createTextBuffer();
  screen->heading = createTextBox(manager, kLeft, 8, kScreenWidth - 2 * kLeft, 28);
  bool made = screen->text && screen->part && screen->heading;
  for (int row = 0; row < kSlotsPerPage && made; ++row) {
    auto top = static_cast<int16_t>(kTop + row * kRowStep);
    screen->pictures[row] = createTextBox(manager, kLeft, top, kPictureWidth, kPictureHeight);
    screen->rows[row] = createTextBox(manager, kLinesLeft, top, kLinesWidth, kPictureHeight);
    made = screen->pictures[row] && screen->rows[row];
  }
  if (!made) {
    destroySaveScreen(screen);
    return false;
  }
  // The boxes stay the manager's, which frees them with itself; hidden they draw nothing.
  setTranslucent(manager, screen->heading, 1);
  for (int row = 0; row < kSlotsPerPage; ++row) setTranslucent(manager, screen->rows[row], 1);
  showBoxes(screen, manager, false);
  return true;
}

void destroySaveScreen(SaveScreen* screen) {
  destroyTextBuffer(screen->text);
  destroyTextBuffer(screen->part);
  dropMenuPicture(screen);
  screen->text = nullptr;
  screen->part = nullptr;
}

void keepMenuPicture(SaveScreen* screen, LayerManager* manager) {
  if (screen->picture) SDL_FreeSurface(screen->picture);
  screen->picture = manager ? shrinkPicture(screenSurface(manager), kSlotPictureFactor) : nullptr;
}

void dropMenuPicture(SaveScreen* screen) {
  if (screen->picture) SDL_FreeSurface(screen->picture);
  screen->picture = nullptr;
}

int writeSlotPicture(const SDL_Surface* picture, int slot) {
  char path[kPathSize];
  slotPicturePath(path, kPathSize, slot);
  uint8_t* rgb = picture ? pictureRgb(const_cast<SDL_Surface*>(picture)) : nullptr;
  int failed = rgb ? savePngFile(path, rgb, picture->w, picture->h) : 1;
  engineFree(rgb);
  if (failed) {
    logDiagnostic(DiagSaveFailed, path, 0, 0, "the save's picture could not be written");
    (void)removeSaveFile(path);
  }
  return failed;
}

void openSaveScreen(SaveScreen* screen, Task* task, bool saving) {
  LayerManager* manager = scenarioLayers();
  screen->saving = saving;
  screen->page = 0;
  screen->cursor = -1;
  setTextBoxHidden(manager, scenarioData(task)->menuBox, 1);
  showBoxes(screen, manager, true);
  buildPage(screen, task);
}

void answerSaveScreen(SaveScreen* screen, Task* task) {
  switch (currentInput()) {
    case InputUp:
    case InputDown:
      moveCursor(screen, task, currentInput() == InputDown ? 1 : -1);
      break;
    case InputLeft:
    case InputWheelUp:
      turnPage(screen, task, -1);
      break;
    case InputRight:
    case InputWheelDown:
      turnPage(screen, task, 1);
      break;
    case InputPointerMove: {
      int slot = slotAt(screen, task);
      if (slot >= 0) highlightSlot(screen, slot);
      break;
    }
    case InputClick: {
      int slot = slotAt(screen, task);
      highlightSlot(screen, slot);
      if (slot >= 0) take(screen, task, slot);
      break;
    }
    case InputDecide:
      if (screen->cursor >= 0) take(screen, task, screen->cursor);
      break;
    case InputCancel:
    case InputRightClick:
      closeScreen(screen, task);
      break;
    default:
      expireFailedSave(screen, task);
      break;
  }
}

void takePendingSlot(SaveScreen* screen, Task* task) {
  if (screen->pending >= 0) takeNow(screen, task, screen->pending);
  screen->pending = -1;
}
