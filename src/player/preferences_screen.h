// The preferences screen: the reader's own settings in the menu box, reached from the system
// menu's top entries. Each line is a setting and its value ("Text speed   < 40 >"): text
// speed, auto mode's pause, the music's and the sounds' volume, full screen and the window
// scale. Up and Down choose a line, Left and Right change its value, a click on a line (or
// Return) steps its value on, round from the highest to the lowest; Escape or a right click
// goes back to the top menu. A change takes effect at once and is kept in Preferences.xml,
// which the next play starts from.
#pragma once

#include <cstdint>

struct Comforts;
struct MessageReveal;
struct PreferenceTexts;
struct SkipAuto;
struct Task;

struct PreferencesScreen {
  const PreferenceTexts* texts;  // the labels, the game's settings'
  MessageReveal* pace;           // whose text speed the first line sets
  SkipAuto* readOn;              // whose auto pause the second line sets
  int musicVolume;               // percent
  int soundVolume;               // percent
  int fullScreen;                // what the reader chose, 0 or 1
  int cursor;                    // the line highlighted, or -1
};

// Sets the screen up for the play: the values kept in Preferences.xml (or a window scale kept
// in WindowScale.xml when that holds none) take effect over the game's settings; a value the
// file does not hold, or holds out of range, leaves the setting as it is. The comforts' records
// must outlive the screen.
void startPreferences(PreferencesScreen* screen, const Comforts& on, MessageReveal* pace,
                      SkipAuto* readOn);
// Keeps every value as it stands now in Preferences.xml, for a key that changed one of them
// outside the screen (the text speed keys, the window scale key).
void keepPreferences(const PreferencesScreen* screen);
// Shows the screen in the menu box, no line highlighted.
void openPreferences(PreferencesScreen* screen, Task* task);
// Answers the frame's input while the screen shows.
void answerPreferences(PreferencesScreen* screen, Task* task);
