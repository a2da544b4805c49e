// The one way every list on the screen answers the reader: the choices of a choice block, the
// entries of the system menu and its slot lists. A list is a text box whose first lines stand
// for its entries, and a cursor, the index of the highlighted entry or -1.
#pragma once

struct TextBox;

// What the reader asked of a list in this frame.
enum ListRequest {
  ListNothing = 0,  // nothing, or only the cursor moved
  ListTake = 1,     // act on the entry at the cursor
  ListCancel = 2,   // leave the list (cancel or a right click)
};

// Answers the frame's input code for a list of count entries shown in box. Up and Down move
// the cursor round the list, pointer motion over an entry highlights it (motion elsewhere
// keeps the highlight), a click on an entry highlights and takes it, a click beside the list
// clears the highlight, and Return takes the highlighted entry when there is one.
ListRequest answerList(TextBox* box, int* cursor, int count, int code);
