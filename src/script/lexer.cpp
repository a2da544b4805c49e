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
//
// Beside the statements the lexer keeps where each one began, so that a tool or a message can
// point at the line of the file. The place is counted on the raw bytes, comments included: a
// line ends at a line feed, a carriage return or the pair of them (the breaks a text block
// keeps), and a column is one byte, so a tab or each byte of a multi-byte character is one
// column. A text block, a command line and the opening of a choice block are where their "@",
// "#" or "!" stands; a choice is where its text begins; the closing "*se" is where the block
// ended, at its "!" or at the end of the file. The places are only a help: when memory runs
// short for them, the statements from there on have no place, and nothing else changes.
#include "script/lexer.h"

#include <climits>
#include <cstring>

#include "core/array_growth.h"
#include "resources/archive.h"
#include "script/containers.h"
#include "script/script_context.h"

namespace {

constexpr int kEnd = -1;
constexpr int kFirstLocationCapacity = 32;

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
  bool failed;             // a statement could not be stored (memory is short); reading stops
  StatementLocation here;  // where the character last read stands; at the end, past the last
  StatementLocation next;  // where the next character stands
  bool afterCr;            // the character last read was a carriage return
};

// Moves the next place past c. The counts stop at INT_MAX rather than overflow.
void passCharacter(Reader* reader, int c) {
  StatementLocation& next = reader->next;
  if (c == '\n' && reader->afterCr) {
    // The line feed of a CR LF pair: the carriage return has already begun the new line.
  } else if (c == '\n' || c == '\r') {
    if (next.line < INT_MAX) ++next.line;
    next.column = 1;
  } else if (next.column < INT_MAX) {
    ++next.column;
  }
  reader->afterCr = c == '\r';
}

int rawChar(Reader* reader) {
  reader->here = reader->next;
  if (reader->ended) return kEnd;
  int c = archiveGetChar(reader->archive);
  if (c < 0 || c > 255) {
    reader->ended = true;
    return kEnd;
  }
  passCharacter(reader, c);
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

// Keeps the place of the statement just stored. Once the table could not grow, that statement
// and every later one of the file have no place, which keeps the table parallel to the lists.
void recordLocation(ScriptContext* context, StatementLocation where) {
  int index = stringListCount(context->statementNames) - 1;
  if (context->statementLocationCount != index) return;
  if (!growArrayOf(&context->statementLocations, &context->statementLocationCapacity, index + 1,
                   kFirstLocationCapacity)) {
    return;
  }
  context->statementLocations[context->statementLocationCount++] = where;
}

void addStatement(Reader* reader, const char* name, const char* argument, StatementLocation where) {
  if (reader->failed) return;
  ScriptContext* context = reader->context;
  if (stringListAppend(context->statementNames, name) < 0 ||
      stringListAppend(context->statementArguments, argument) < 0) {
    reader->failed = true;
    return;
  }
  recordLocation(context, where);
}

void readTextBlock(Reader* reader, StatementLocation start) {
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
  addStatement(reader, "*t", text.text, start);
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

void readCommandLine(Reader* reader, StatementLocation start) {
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
  addStatement(reader, word.text, argument.text, start);
}

enum LineResult { LineDone, LineBlockEnds };

// One choice line: the text before the first comma, the label after it. Returns whether the
// block goes on after this line.
LineResult readChoiceLine(Reader* reader) {
  Field<kNameLimit> text;
  Field<kNameLimit> label;
  fieldReset(&text);
  StatementLocation start{};  // where the text begins; a line without a text stores nothing
  int c = readChar(reader);
  for (;; c = readChar(reader)) {
    if (c == kEnd || c == '!') return LineBlockEnds;
    if (c == '\r' || c == '\n') return LineDone;
    if (c != ',') {
      if (text.length == 0) start = reader->here;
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
  if (label.length > 0) addStatement(reader, label.text, text.text, start);
  return LineDone;
}

void readChoiceBlock(Reader* reader, StatementLocation start) {
  addStatement(reader, "*ss", "", start);
  while (!reader->failed && readChoiceLine(reader) == LineDone) {
  }
  // The line reader stopped at the "!" that closes the block, or at the end of the file.
  addStatement(reader, "*se", "", reader->here);
}

void readStatements(Reader* reader) {
  while (!stopped(reader)) {
    int c = readChar(reader);
    if (c == '@') {
      readTextBlock(reader, reader->here);
    } else if (c == '#') {
      readCommandLine(reader, reader->here);
    } else if (c == '!') {
      readChoiceBlock(reader, reader->here);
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
  context->statementLocationCount = 0;
  Reader reader{context, context->archive, false, false, {1, 1}, {1, 1}, false};
  readStatements(&reader);
  archiveCloseEntry(context->archive);
  resolveLabels(context);
  return reader.failed ? 2 : 0;
}

int statementLocation(const ScriptContext* context, int index, int* line, int* column) {
  if (!context || index < 0 || index >= context->statementLocationCount) return 1;
  *line = context->statementLocations[index].line;
  *column = context->statementLocations[index].column;
  return 0;
}
