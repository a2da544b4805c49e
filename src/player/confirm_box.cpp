// The question is three text boxes of the layer manager, made once with the comfort and raised
// above every other box: a shaded panel, the question laid out at the panel's width inside it,
// and under it the two answers, which answer the reader as any list does. The panel sits in
// the middle of the screen and is as tall as the question and answers need.
//
// Over a reading state the picture is dimmed and the message box hidden for the question, as
// the menu does; over the menu or the backlog the picture is dimmed already and stays so. When
// the box closes it undoes only what it did, and the whole picture is drawn again, so the
// screen is then what it was before the question.
#include "player/confirm_box.h"

#include <initializer_list>

#include "core/input.h"
#include "core/scheduler.h"
#include "player/list_cursor.h"
#include "presentation/layer_manager.h"
#include "presentation/text_box.h"
#include "script/script_context.h"
#include "script/settings.h"

namespace {

constexpr int kPanelWidth = 440;
constexpr int kMargin = 16;  // between the panel's edge and its text
constexpr int kGap = 8;      // between the question and the answers
constexpr int kMostPromptHeight = 300;
constexpr int kAnswerCount = 2;
constexpr int kYes = 0;
constexpr int kNo = 1;
constexpr int kMenuTextYes = 0;  // the settings' menu texts of the two answers
constexpr int kMenuTextNo = 1;

constexpr int16_t kPanelX = (kScreenWidth - kPanelWidth) / 2;
constexpr int16_t kTextX = kPanelX + kMargin;
constexpr uint16_t kTextWidth = kPanelWidth - 2 * kMargin;

// Remembers what the question covers, and covers it: the story's picture is dimmed and its
// message box hidden unless something dimmed it already.
void coverScreen(ConfirmBox* box, ScenarioTask* data, LayerManager* manager) {
  box->dimmedPicture = manager->dimmed == 0;
  box->hidMessageBox = box->dimmedPicture && data->messageBox && data->messageBox->hidden == 0;
  if (box->dimmedPicture) setDimmed(manager, 1);
  if (box->hidMessageBox) setTextBoxHidden(manager, data->messageBox, 1);
}

// Lays the question and the answers out in the middle of the screen, the panel round them.
void placeBoxes(ConfirmBox* box, LayerManager* manager) {
  int promptHeight = box->prompt->linesHeight;
  if (promptHeight > kMostPromptHeight) promptHeight = kMostPromptHeight;
  int answersHeight = box->answers->linesHeight;
  int height = promptHeight + kGap + answersHeight;
  int top = (kScreenHeight - height) / 2;
  setTextBoxRect(manager, box->prompt, kTextX, static_cast<int16_t>(top), kTextWidth,
                 static_cast<uint16_t>(promptHeight));
  setTextBoxRect(manager, box->answers, kTextX, static_cast<int16_t>(top + promptHeight + kGap),
                 kTextWidth, static_cast<uint16_t>(answersHeight));
  setTextBoxRect(manager, box->panel, kPanelX, static_cast<int16_t>(top - kMargin), kPanelWidth,
                 static_cast<uint16_t>(height + 2 * kMargin));
}

void showBoxes(ConfirmBox* box, LayerManager* manager, int hidden) {
  setTextBoxHidden(manager, box->panel, hidden);
  setTextBoxHidden(manager, box->prompt, hidden);
  setTextBoxHidden(manager, box->answers, hidden);
}

// Takes the boxes away and gives back what they covered.
void closeBox(ConfirmBox* box, Task* task) {
  ScenarioTask* data = scenarioData(task);
  LayerManager* manager = scenarioLayers();
  box->open = false;
  if (!manager) return;
  showBoxes(box, manager, 1);
  clearTextBox(manager, box->prompt);
  clearTextBox(manager, box->answers);
  if (box->dimmedPicture) setDimmed(manager, 0);
  if (box->hidMessageBox) setTextBoxHidden(manager, data->messageBox, 0);
  // A hidden box is not drawn, but what it drew stays until the picture under it is drawn
  // again.
  markWholePicture(manager);
}

// The arrows of both axes move between the two answers, and Space takes one as Return does.
int answerCode(int code) {
  switch (code) {
    case InputLeft:
      return InputUp;
    case InputRight:
      return InputDown;
    case InputAdvance:
      return InputDecide;
    default:
      return code;
  }
}

}  // namespace

bool createConfirmBox(ConfirmBox* box, LayerManager* manager) {
  *box = {};
  box->cursor = kNo;
  box->panel = createTextBox(manager, kPanelX, 0, kPanelWidth, 0);
  box->prompt = createTextBox(manager, kTextX, 0, kTextWidth, 0);
  box->answers = createTextBox(manager, kTextX, 0, kTextWidth, 0);
  if (!box->panel || !box->prompt || !box->answers) {
    // A box made stays the manager's, hidden and empty.
    for (TextBox* made : {box->panel, box->prompt, box->answers}) {
      if (made) setTextBoxHidden(manager, made, 1);
    }
    *box = {};
    return false;
  }
  for (TextBox* made : {box->panel, box->prompt, box->answers}) {
    setTextBoxHidden(manager, made, 1);
    setTranslucent(manager, made, 1);
    raiseTextBox(manager, made);
  }
  return true;
}

void destroyConfirmBox(ConfirmBox* box) { *box = {}; }

void askConfirm(ConfirmBox* box, Task* task, const char* question, ScenarioState yes,
                ScenarioState no) {
  ScenarioTask* data = scenarioData(task);
  LayerManager* manager = scenarioLayers();
  if (!manager) return;
  if (!box->open) {
    coverScreen(box, data, manager);
    box->no = no;
  }
  box->open = true;
  box->yes = yes;
  const Settings* settings = scriptSettings(data->script);
  setText(manager, box->prompt, question);
  clearTextBox(manager, box->answers);
  addLine(manager, box->answers, menuText(settings, kMenuTextYes));
  addLine(manager, box->answers, menuText(settings, kMenuTextNo));
  placeBoxes(box, manager);
  box->cursor = kNo;
  setHighlight(manager, box->answers, kNo);
  showBoxes(box, manager, 0);
}

ConfirmAnswer answerConfirm(ConfirmBox* box, Task* task) {
  int code = answerCode(currentInput());
  ListRequest request = answerList(box->answers, &box->cursor, kAnswerCount, code);
  if (request == ListNothing) return ConfirmWaiting;
  bool yes = request == ListTake && box->cursor == kYes;
  bool coveredStory = box->dimmedPicture;
  closeBox(box, task);
  setTaskFrame(task, box->no);
  if (yes) {
    box->yes(task);
    return ConfirmYes;
  }
  // The story comes back as from the menu: auto mode, say, waits its whole pause anew.
  if (coveredStory) noteResume(scenarioData(task));
  return ConfirmNo;
}
