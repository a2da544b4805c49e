// The yes/no question asked before an act the reader might regret: a small panel in the middle
// of the screen with the question and its two answers, over the dimmed picture or over the
// menu. "No" is highlighted first, so a Return pressed out of habit changes nothing. The arrow
// keys move between the answers, Return or Space takes the highlighted one, a click takes the
// one under the pointer, and Escape or a right click answers no.
//
// A question belongs to a state of the scenario task: it is asked with what a yes carries out
// and the state a no goes back to, and the task's state is then for the caller to set to one
// that hands each frame to answerConfirm.
#pragma once

#include "player/scenario_task.h"

struct LayerManager;
struct TextBox;

struct ConfirmBox {
  TextBox* panel;    // the shade round the question
  TextBox* prompt;   // the question
  TextBox* answers;  // yes, then no
  int cursor;        // the highlighted answer: 0 yes, 1 no, -1 none
  bool open;
  ScenarioState yes;    // what a yes carries out
  ScenarioState no;     // where a no goes back to
  bool dimmedPicture;   // the picture was dimmed for the question, and is undimmed after it
  bool hidMessageBox;   // the message box was hidden for the question, and is shown after it
  ScenarioState asked;  // the state a request to quit came in, until its question shows
};

enum ConfirmAnswer { ConfirmWaiting = 0, ConfirmYes = 1, ConfirmNo = 2 };

// The three boxes, hidden and drawn over every other box; false, with nothing kept, when one
// cannot be made.
bool createConfirmBox(ConfirmBox* box, LayerManager* manager);
// Forgets the boxes, which are the manager's.
void destroyConfirmBox(ConfirmBox* box);
// Asks the question over what the screen shows now, with the settings' texts of yes and no as
// its answers. A question asked while another is open takes its place, and a no still goes
// back where the first one would have.
void askConfirm(ConfirmBox* box, Task* task, const char* question, ScenarioState yes,
                ScenarioState no);
// The open question's part of a frame: on an answer the box closes and the screen is as it was
// before the question; a yes then carries out its act, a no puts the task back in the state it
// was asked from. What the frame's input answered.
ConfirmAnswer answerConfirm(ConfirmBox* box, Task* task);
