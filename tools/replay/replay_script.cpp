// Each line is split into its step name and the rest. Numbers are read by the engine's own
// decimal reader, and key names come from one table, so that a step either means exactly one
// thing or is refused with its line number before anything runs.
#include "replay_script.h"

#include <SDL/SDL.h>

#include <fstream>

#include "core/number_text.h"

namespace {

constexpr int kScreenWidth = 640;
constexpr int kScreenHeight = 480;
// A wait of more than an hour of game time is surely a typing mistake.
constexpr long long kLongestWait = 3600000;

struct KeyName {
  const char* name;
  SDLKey key;
};

const KeyName keyNames[] = {
    {"space", SDLK_SPACE}, {"return", SDLK_RETURN}, {"escape", SDLK_ESCAPE},
    {"up", SDLK_UP},       {"down", SDLK_DOWN},     {"left", SDLK_LEFT},
    {"right", SDLK_RIGHT}, {"f4", SDLK_F4},         {"[", SDLK_LEFTBRACKET},
};

struct ModifierName {
  const char* name;
  int bits;
};

const ModifierName modifierNames[] = {
    {"ctrl", KMOD_LCTRL}, {"alt", KMOD_LALT}, {"shift", KMOD_LSHIFT}};

const char* const blanks = " \t\r";

std::string trimmed(const std::string& text) {
  size_t first = text.find_first_not_of(blanks);
  if (first == std::string::npos) return "";
  return text.substr(first, text.find_last_not_of(blanks) - first + 1);
}

// Splits off the first word; the rest keeps its inner blanks.
std::string firstWord(const std::string& text, std::string* rest) {
  size_t end = text.find_first_of(blanks);
  if (end == std::string::npos) {
    rest->clear();
    return text;
  }
  *rest = trimmed(text.substr(end));
  return text.substr(0, end);
}

bool readNumber(const std::string& text, long long lowest, long long highest, long long* number) {
  const NumberRule rule = {NumberWholeText, NumberRefuse, lowest, highest};
  return readDecimal(text.c_str(), text.size(), rule, number) == NumberRead;
}

// A key name: a letter, or a name of the table.
bool readKeyName(const std::string& name, int* key) {
  if (name.size() == 1 && name[0] >= 'a' && name[0] <= 'z') {
    *key = name[0];  // SDL's letter keys are their lower-case ASCII codes
    return true;
  }
  for (const KeyName& entry : keyNames) {
    if (name == entry.name) {
      *key = entry.key;
      return true;
    }
  }
  return false;
}

bool readModifier(const std::string& name, int* bits) {
  for (const ModifierName& entry : modifierNames) {
    if (name == entry.name) {
      *bits |= entry.bits;
      return true;
    }
  }
  return false;
}

// "alt+return": modifiers joined to the key by '+'.
bool parseKey(const std::string& argument, ReplayStep* step) {
  step->modifiers = KMOD_NONE;
  std::string rest = argument;
  for (size_t plus = rest.find('+'); plus != std::string::npos && plus + 1 < rest.size();
       plus = rest.find('+')) {
    if (!readModifier(rest.substr(0, plus), &step->modifiers)) return false;
    rest = rest.substr(plus + 1);
  }
  return readKeyName(rest, &step->key);
}

bool parsePoint(const std::string& argument, ReplayStep* step) {
  std::string y;
  std::string x = firstWord(argument, &y);
  long long px = 0;
  long long py = 0;
  if (!readNumber(x, 0, kScreenWidth - 1, &px) || !readNumber(y, 0, kScreenHeight - 1, &py)) {
    return false;
  }
  step->x = static_cast<int>(px);
  step->y = static_cast<int>(py);
  return true;
}

// A text in double quotes, where \" and \\ stand for themselves; or, unquoted, the rest of the
// line as it stands.
bool parseText(const std::string& argument, std::string* text) {
  if (argument.empty()) return false;
  if (argument[0] != '"') {
    *text = argument;
    return true;
  }
  text->clear();
  for (size_t i = 1; i < argument.size(); ++i) {
    char c = argument[i];
    if (c == '"') return i + 1 == argument.size();
    if (c == '\\' && i + 1 < argument.size()) c = argument[++i];
    text->push_back(c);
  }
  return false;  // no closing quote
}

// A picture's file name: a plain name in the output folder, ending in ".png".
bool parseShot(const std::string& argument, ReplayStep* step) {
  const std::string suffix = ".png";
  if (argument.size() <= suffix.size() || !argument.ends_with(suffix)) return false;
  if (argument.find_first_of("/\\ \t") != std::string::npos || argument[0] == '.') return false;
  step->text = argument;
  return true;
}

bool parseQuoted(const std::string& argument, ReplayStep* step) {
  return parseText(argument, &step->text);
}

bool parseWait(const std::string& argument, ReplayStep* step) {
  long long number = 0;
  if (!readNumber(argument, 0, kLongestWait, &number)) return false;
  step->milliseconds = static_cast<uint32_t>(number);
  return true;
}

bool parseExpectVar(const std::string& argument, ReplayStep* step) {
  std::string value;
  step->text = firstWord(argument, &value);
  long long number = 0;
  if (step->text.empty() || !readNumber(value, INT32_MIN, INT32_MAX, &number)) return false;
  step->value = static_cast<int>(number);
  return true;
}

bool parseNothing(const std::string& argument, ReplayStep*) { return argument.empty(); }

struct StepSyntax {
  const char* name;
  ReplayStepKind kind;
  bool (*parse)(const std::string& argument, ReplayStep* step);
};

const StepSyntax stepSyntax[] = {
    {"key", ReplayKey, parseKey},
    {"click", ReplayClick, parsePoint},
    {"rclick", ReplayRightClick, parsePoint},
    {"move", ReplayMove, parsePoint},
    {"wait", ReplayWait, parseWait},
    {"shot", ReplayShot, parseShot},
    {"expect-var", ReplayExpectVar, parseExpectVar},
    {"expect-text", ReplayExpectText, parseQuoted},
    {"expect-caption", ReplayExpectCaption, parseQuoted},
    {"quit", ReplayQuit, parseNothing},
};

}  // namespace

int parseReplayLine(const std::string& line, ReplayStep* step) {
  std::string content = trimmed(line);
  if (content.empty() || content[0] == '#') return LineEmpty;
  std::string argument;
  std::string name = firstWord(content, &argument);
  for (const StepSyntax& syntax : stepSyntax) {
    if (name != syntax.name) continue;
    step->kind = syntax.kind;
    return syntax.parse(argument, step) ? LineStep : LineUnknown;
  }
  return LineUnknown;
}

int readReplayScript(const std::string& path, std::vector<ReplayStep>* steps, int* badLine,
                     std::string* badText) {
  std::ifstream in(path);
  if (!in) return ScriptUnreadable;
  std::string line;
  for (int number = 1; std::getline(in, line); ++number) {
    ReplayStep step = {};
    step.line = number;
    int result = parseReplayLine(line, &step);
    if (result == LineEmpty) continue;
    if (result == LineUnknown) {
      *badLine = number;
      *badText = trimmed(line);
      return ScriptUnknownStep;
    }
    steps->push_back(step);
  }
  return in.bad() ? ScriptUnreadable : ScriptRead;
}
