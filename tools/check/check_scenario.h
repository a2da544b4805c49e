// The scenario files of a game as the engine reads them, checked statement by statement and
// as a whole: commands, labels, files, variables, expressions, texts and what no path reaches.
#pragma once

#include <SDL/SDL_ttf.h>

#include <map>
#include <string>
#include <vector>

#include "check_report.h"
#include "script/script_context.h"

enum StatementKind { KindText, KindCommand, KindChoiceStart, KindChoice, KindChoiceEnd };

struct ScenarioStatement {
  std::string name;
  std::string argument;
  int line, column;  // 0 when the lexer could not keep the place
  int kind;
};

struct ScenarioFile {
  std::string name;
  std::vector<ScenarioStatement> statements;
  std::map<std::string, int> labels;  // label -> statement, as the engine's lexer resolves them
};

// A picture, music or sound the scenario names, where it is first named.
struct ResourceUse {
  int archiveSlot;  // EngineSlotImageArchive, EngineSlotMusicArchive or EngineSlotSoundArchive
  std::string name;
  std::string file;
  int line, column;
};

struct ScenarioCheck {
  CheckReport* report;
  ScriptContext* context;  // prepared over "ta", with the declared variables and the layers
  TTF_Font* font;          // the text face, to see whether messages fit; null skips that check
  std::vector<ScenarioFile> files;
  std::vector<ResourceUse> resources;  // each archive and name once
};

// Reads "start" and every file a "load" names, and checks them; false (with a fatal finding)
// when there is no "start".
bool checkScenarios(ScenarioCheck* check);
