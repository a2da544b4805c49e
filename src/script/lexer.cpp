// The lexer reads one scenario file byte by byte through the archive's getChar and turns it
// into a flat list of (name, argument) statements. Comments are removed below every construct:
// a ";" swallows the rest of its line and hands the reader a single line feed instead. On top
// of that sit the three block readers: "@" text blocks up to a period, "#" command lines, and
// "!" choice blocks up to the next "!". The end of the entry ends whatever is being read and
// keeps what was read before it; once the source has said it is exhausted it is never asked
// again, so any input terminates.
//
// Statements go into two parallel string lists that are cleared and refilled for every file;
// labels are resolved once at the end, the last definition of a name winning.
#include "script/lexer.h"

#include <cstring>

#include "resources/archive.h"
#include "script/containers.h"
#include "script/script_context.h"

namespace {

constexpr int kEnd = -1;

// A fixed-size field that keeps its first limit bytes and drops the rest.
template <int Capacity>
struct Field {
  char text[Capacity + 1];
  int length;
  int limit;
};

template <int Capacity>
void fieldReset(Field<Capacity>* field, int limit = Capacity) {
  field->length = 0;
  field->limit = limit;
  field->text[0] = '\0';
}

template <int Capacity>
void fieldPut(Field<Capacity>* field, int c) {
  if (field->length >= field->limit) return;
  field->text[field->length++] = static_cast<char>(c);
  field->text[field->length] = '\0';
}

struct Reader {
  ScriptContext* context;
  Archive* archive;
  bool ended;
  bool failed;  // a statement could not be stored (memory is short); reading stops
};

int rawChar(Reader* reader) {
  if (reader->ended) return kEnd;
  int c = archiveGetChar(reader->archive);
  if (c < 0 || c > 255) {
    reader->ended = true;
    return kEnd;
  }
  return c;
}

// The next character with comments removed. A comment cut off by the end gives the end.
int readChar(Reader* reader) {
  int c = rawChar(reader);
  if (c != ';') return c;
  do {
    c = rawChar(reader);
  } while (c != kEnd && c != '\n');
  return c;
}

bool stopped(const Reader* reader) { return reader->ended || reader->failed; }

void addStatement(Reader* reader, const char* name, const char* argument) {
  if (reader->failed) return;
  ScriptContext* context = reader->context;
  if (stringListAppend(context->statementNames, name) < 0 ||
      stringListAppend(context->statementArguments, argument) < 0) {
    reader->failed = true;
  }
}

void readTextBlock(Reader* reader) {
  Field<kTextLimit> text;
  fieldReset(&text);
  bool afterCr = false;
  for (int c = readChar(reader); c != kEnd && c != '.'; c = readChar(reader)) {
    if (c == '\n' && afterCr) {
      afterCr = false;
      continue;
    }
    afterCr = c == '\r';
    fieldPut(&text, afterCr ? '\n' : c);
  }
  addStatement(reader, "*t", text.text);
}

bool endsLine(int c) { return c == kEnd || c == '\r' || c == '\n'; }

bool endsWord(int c) {
  return endsLine(c) || c == ' ' || c == '\t' || c == '"' || c == '$' || c == '%';
}

// A quoted text counts only when it is closed before the line ends; the end of the file
// keeps what was read. Returns the character that ended it.
int readQuoted(Reader* reader, Field<kNameLimit>* argument) {
  Field<kNameLimit> quoted;
  fieldReset(&quoted, argument->limit - argument->length);
  int c = readChar(reader);
  for (; c != kEnd && c != '"' && c != '\n'; c = readChar(reader)) fieldPut(&quoted, c);
  if (c != '\n') {
    for (int i = 0; i < quoted.length; ++i) fieldPut(argument, quoted.text[i]);
  }
  return c;
}

// The argument starts with the character that ended the word and runs to the line feed.
void readArgument(Reader* reader, int c, Field<kNameLimit>* argument) {
  while (c != kEnd && c != '\n') {
    if (c == '"') {
      if (readQuoted(reader, argument) != '"') break;
    } else if (c != ' ' && c != '\t') {
      fieldPut(argument, c);
    }
    c = readChar(reader);
  }
  if (argument->length > 0 && argument->text[argument->length - 1] == '\r') {
    argument->text[--argument->length] = '\0';
  }
}

void readCommandLine(Reader* reader) {
  int c = readChar(reader);
  while (c == ' ' || c == '\t') c = readChar(reader);
  if (endsLine(c)) return;
  Field<kNameLimit> word;
  fieldReset(&word);
  do {
    fieldPut(&word, c);
    c = readChar(reader);
  } while (!endsWord(c));
  Field<kNameLimit> argument;
  fieldReset(&argument);
  if (!endsLine(c)) readArgument(reader, c, &argument);
  addStatement(reader, word.text, argument.text);
}

enum LineResult { LineDone, LineBlockEnds };

// One choice line: the text before the first comma, the label after it. Returns whether the
// block goes on after this line.
LineResult readChoiceLine(Reader* reader) {
  Field<kNameLimit> text;
  Field<kNameLimit> label;
  fieldReset(&text);
  int c = readChar(reader);
  for (;; c = readChar(reader)) {
    if (c == kEnd || c == '!') return LineBlockEnds;
    if (c == '\r' || c == '\n') return LineDone;
    if (c != ',') {
      fieldPut(&text, c);
    } else if (text.length > 0) {
      break;
    }
  }
  fieldReset(&label);
  for (c = readChar(reader);; c = readChar(reader)) {
    if (c == kEnd || c == '!') return LineBlockEnds;
    if (c == '\r' || c == '\n') break;
    if (c != ' ') fieldPut(&label, c);
  }
  if (label.length > 0) addStatement(reader, label.text, text.text);
  return LineDone;
}

void readChoiceBlock(Reader* reader) {
  addStatement(reader, "*ss", "");
  while (!reader->failed && readChoiceLine(reader) == LineDone) {
  }
  addStatement(reader, "*se", "");
}

void readStatements(Reader* reader) {
  while (!stopped(reader)) {
    int c = readChar(reader);
    if (c == '@') {
      readTextBlock(reader);
    } else if (c == '#') {
      readCommandLine(reader);
    } else if (c == '!') {
      readChoiceBlock(reader);
    }
  }
}

void resolveLabels(ScriptContext* context) {
  int count = stringListCount(context->statementNames);
  int arguments = stringListCount(context->statementArguments);
  if (arguments < count) count = arguments;
  for (int i = 0; i < count; ++i) {
    if (std::strcmp(stringListGet(context->statementNames, i), "label") != 0) continue;
    DictionaryEntry* entry =
        dictionaryFind(context->labels, stringListGet(context->statementArguments, i), false);
    if (entry) setEntryNumber(entry, i);
  }
}

}  // namespace

int loadScenarioFile(ScriptContext* context, const char* name) {
  if (!context || !context->archive || !name) return 1;
  if (archiveOpenEntry(context->archive, name) != ArchiveOk) return 1;
  // The name may point into the context itself (the current file name), so copy it first.
  char copy[kNameLimit + 1];
  std::strncpy(copy, name, kNameLimit);
  copy[kNameLimit] = '\0';
  std::memcpy(context->fileName, copy, sizeof copy);
  context->position = 0;
  stringListClear(context->statementNames);
  stringListClear(context->statementArguments);
  dictionaryClear(context->labels);
  Reader reader{context, context->archive, false, false};
  readStatements(&reader);
  archiveCloseEntry(context->archive);
  resolveLabels(context);
  return reader.failed ? 2 : 0;
}
