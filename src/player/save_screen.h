// The screen of the slots: in place of the system menu's plain lists of save names, a page of
// slots under a heading, each with its number, its save name, the first line of the message
// saved and a small picture of the screen as the reader saw it when saving. Left and Right or
// the wheel turn the pages; Up and Down, the pointer, Return and cancel answer as the menu's
// lists do.
//
// The picture is the one the reader saw when the menu opened, before the menu dimmed it,
// shrunk to a quarter on each side; saving into a slot writes it beside the save as
// "LocalSave%02d.png", never into the save itself. A slot whose save kept no picture (a save
// of an older game) shows its name alone.
#pragma once

#include <SDL/SDL.h>

struct Comforts;
struct LayerManager;
struct Task;
struct TextBox;
struct TextBuffer;

constexpr int kSlotsPerPage = 3;
// The picture kept of the screen is this many times smaller on each side.
constexpr int kSlotPictureFactor = 4;

struct SaveScreen {
  const char* saveHeading;  // the game's texts; they outlive the record
  const char* loadHeading;
  SDL_Surface* picture;  // the screen when the menu opened, shrunk; null: none kept
  TextBox* heading;
  TextBox* pictures[kSlotsPerPage];  // each slot's picture, and beside it
  TextBox* rows[kSlotsPerPage];      // its number, name and message
  TextBuffer* text;                  // what a row shows, as it is put together
  TextBuffer* part;
  int page;
  int cursor;  // the slot highlighted; -1: none
  bool saving;
  // The state that takes the pending slot once the reader has said yes to overwriting or
  // loading it (null: nothing is asked first), and that slot.
  void (*takeConfirmed)(Task* task);
  int pending;
};

// Makes the boxes of the screen, hidden, and its buffers; false when memory is short, and the
// menu then keeps its plain lists.
bool createSaveScreen(SaveScreen* screen, const Comforts& on, LayerManager* manager);
void destroySaveScreen(SaveScreen* screen);
// Keeps the picture shown now, shrunk, for the saves of this opening of the menu.
void keepMenuPicture(SaveScreen* screen, LayerManager* manager);
// Lets the kept picture go once the menu has closed.
void dropMenuPicture(SaveScreen* screen);
// Writes the picture of the slot beside its save; 0 when written, 1 when it could not be (no
// picture kept, short memory, a failed write), and the slot's old picture is then removed so
// that it never stands beside a save it does not show.
int writeSlotPicture(const SDL_Surface* picture, int slot);

// Shows the screen in place of the menu box, its first page, nothing highlighted.
void openSaveScreen(SaveScreen* screen, Task* task, bool saving);
// One frame of the screen: the reader's keys and pointer.
void answerSaveScreen(SaveScreen* screen, Task* task);
// Saves into or loads the slot the reader was asked about, after a yes.
void takePendingSlot(SaveScreen* screen, Task* task);
