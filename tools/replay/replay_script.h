// A replay script: a text file of steps, one per line, with blank lines and lines whose first
// non-blank character is '#' left out. The whole script is read before the game starts, so a
// mistyped step near its end is found without playing up to it.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

enum ReplayStepKind {
  ReplayKey,            // key [MOD+...]NAME
  ReplayClick,          // click X Y
  ReplayRightClick,     // rclick X Y
  ReplayMove,           // move X Y
  ReplayWait,           // wait MS
  ReplayShot,           // shot NAME.png
  ReplayExpectVar,      // expect-var NAME VALUE
  ReplayExpectText,     // expect-text "TEXT"
  ReplayExpectCaption,  // expect-caption "TEXT"
  ReplayQuit,           // quit
};

struct ReplayStep {
  ReplayStepKind kind;
  int line;       // counted from 1
  int key;        // an SDLKey
  int modifiers;  // SDLMod bits held while the key is handled
  int x, y;
  uint32_t milliseconds;
  int value;         // expect-var
  std::string text;  // the file name, the variable's name or the expected text
};

enum ReplayScriptResult { ScriptRead = 0, ScriptUnreadable = 1, ScriptUnknownStep = 2 };

enum ReplayLineResult { LineStep = 0, LineEmpty = 1, LineUnknown = 2 };

// Reads one line: LineStep with the step filled in (its line number left alone), LineEmpty for
// a blank or comment line, LineUnknown for anything else.
int parseReplayLine(const std::string& line, ReplayStep* step);

// Reads the whole script. On ScriptUnknownStep, *badLine and *badText name the first line that
// is no step.
int readReplayScript(const std::string& path, std::vector<ReplayStep>* steps, int* badLine,
                     std::string* badText);
