// The reader's window scale: F10 steps the window through the scales that fit the screen, and
// the choice is kept for the next play.
#pragma once

// The scale the play starts at: the one kept from an earlier play, else the game's first,
// either brought down to the largest that fits.
void startWindowScale(int firstScale);
// The next scale that fits, after the largest back to 1; kept at once.
void nextWindowScale();
// The scale WindowScale.xml keeps from an earlier play; 0 when it keeps none.
int keptWindowScale();
// Asks for the scale, brought down to the largest that fits, without keeping it in
// WindowScale.xml (what chose it keeps it).
void chooseWindowScale(int scale);
