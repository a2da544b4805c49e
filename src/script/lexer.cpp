// The lexer reads one scenario file byte by byte through the archive's getChar and turns it
// into a flat list of (name, argument) statements. Comments are removed below every construct:
// a ";" swallows the rest of its line and hands the reader a single line feed instead. On top
// of that sit the three block readers: "@" text blocks up to a period, "#" command lines, and
// "!" choice blocks up to the next "!". The end of the entry ends whatever is being read and
// keeps what was read before it; once the source has said it is exhausted it is never asked
// again, and no file is read past its bound on bytes (64 MiB), so any input ends soon.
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
//
// A tool that hands in a sink is told, beside the reading, of everything the reading drops,
// cuts or ignores (diagnostics.h, S101 to S111). The notes never change what is read: each is
// made where the reading already decides, and the engine, which reads without a sink, pays a
// null check at those places and little more. A note whose meaning depends on how its
// construct ends (a cut choice field of a line that is discarded anyway, a cut quoted text
// that is never closed) is held until that is known, so a tool hears only of real losses.
#include "script/lexer.h"

#include <climits>
#include <cstdio>
#include <cstring>

#include "core/array_growth.h"
#include "core/diagnostics.h"
#include "core/utf8_text.h"
#include "resources/archive.h"
#include "script/containers.h"
#include "script/script_context.h"

namespace {

constexpr int kEnd = -1;
constexpr int kFirstLocationCapacity = 32;
constexpr int kQuoteLimit = 60;  // bytes of dropped words a note quotes
// What one file may hold, so that a hostile file (a few megabytes of gzip that inflate to
// billions of empty messages) cannot take all memory: far beyond any story's file, the rest is
// dropped as if memory had run short.
constexpr int kStatementLimit = 1000000;
constexpr long kStatementBytesLimit = 32L << 20;
// What one file may hold in bytes before its statements end (kScenarioFileByteLimit), so that
// blanks, comments or text that nothing keeps (a file of a few megabytes of gzip can inflate to
// billions of blanks) cannot hold the reading for long. A million statements of the largest size
// would take about 1 GiB (a text block of 511 bytes written with CR LF line breaks is 1,024 bytes),
// but no more than 32 MiB of statements are kept, and a file of such statements holds at most two
// bytes for each byte kept: 64 MiB lets every file reach the bound on what is kept, and is
// some thirty times a whole long novel's text (about 2 MB) in one file. The rest is dropped
// as if the file ended there.
static_assert(kScenarioFileByteLimit == 64L << 20, "the messages name the bound");

// A fixed-size field that keeps its first limit bytes and drops the rest. A field cut at its
// limit ends on a whole UTF-8 character: the part of a character that would stand at its end
// is dropped with the rest, so a cut text never shows a broken character.
template <int Capacity>
struct Field {
  char text[Capacity + 1];
  int length;
  int limit;
  bool cut;  // a byte was dropped; nothing more is kept
};

template <int Capacity>
void fieldReset(Field<Capacity>* field, int limit = Capacity) {
  field->length = 0;
  field->limit = limit;
  field->cut = false;
  field->text[0] = '\0';
}

template <int Capacity>
void fieldCut(Field<Capacity>* field) {
  if (field->cut) return;
  field->cut = true;
  size_t whole = utf8WholeLength(field->text, static_cast<size_t>(field->length));
  field->length = static_cast<int>(whole);
  field->text[field->length] = '\0';
}

// False when the field is full and c is dropped.
template <int Capacity>
bool fieldPut(Field<Capacity>* field, int c) {
  if (field->cut || field->length >= field->limit) {
    fieldCut(field);
    return false;
  }
  field->text[field->length++] = static_cast<char>(c);
  field->text[field->length] = '\0';
  return true;
}

// The first words of what a note is about, for its message.
struct Quote {
  Field<kQuoteLimit> words;
  bool cut;
};

// What the top level has seen of the current line, for the notes on ignored text.
struct TopLevelWatch {
  bool afterPeriod;  // a text block ended with its period on this line
  int markLength;    // bytes of a byte order mark read at the file's start; -1 once past it
  bool collecting;   // ignored text is being quoted for a note not yet given
  int code;
  StatementLocation at;
  Quote words;
  int strayLine;        // the last line told of text outside any block
  int afterPeriodLine;  // the last line told of words after a period
};

struct Reader {
  ScriptContext* context;
  Archive* archive;
  bool ended;
  bool failed;                 // a statement could not be stored (memory is short); reading stops
  StatementLocation here;      // where the character last read stands; at the end, past the last
  StatementLocation next;      // where the next character stands
  bool afterCr;                // the character last read was a carriage return
  const DiagnosticSink* sink;  // told what the reading drops; null when nobody listens
  TopLevelWatch watch;
  long storedBytes;  // of the statements stored so far, for the file's bound
  long bytesRead;    // of the file, for the bound on what one file may hold
  bool cut;          // the file was cut at that bound; what was read up to it is kept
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

void tellFileCut(Reader* reader, StatementLocation where, const char* message);

int rawChar(Reader* reader) {
  reader->here = reader->next;
  if (reader->ended) return kEnd;
  int c = archiveGetChar(reader->archive);
  if (c < 0 || c > 255) {
    reader->ended = true;
    return kEnd;
  }
  // A byte past the bound is the first one dropped; a file of exactly the bound is whole.
  if (reader->bytesRead >= kScenarioFileByteLimit) {
    reader->ended = true;
    reader->cut = true;
    tellFileCut(reader, reader->here,
                "the file holds more bytes than the engine reads of one file (64 MiB); the "
                "rest is dropped");
    return kEnd;
  }
  ++reader->bytesRead;
  passCharacter(reader, c);
  return c;
}

// Consumes the rest of a comment; gives its line feed, or the end that cut it off.
int skipComment(Reader* reader) {
  int c = kEnd;
  do {
    c = rawChar(reader);
  } while (c != kEnd && c != '\n');
  return c;
}

// The next character with comments removed. A comment cut off by the end gives the end.
int readChar(Reader* reader) {
  int c = rawChar(reader);
  return c == ';' ? skipComment(reader) : c;
}

bool endsLine(int c) { return c == kEnd || c == '\r' || c == '\n'; }

bool isBlank(int c) { return c == ' ' || c == '\t'; }

void quoteReset(Quote* quote) {
  fieldReset(&quote->words);
  quote->cut = false;
}

// Control bytes become spaces, so that a message stays on one line.
void quotePut(Quote* quote, int c) {
  if (!fieldPut(&quote->words, c < ' ' ? ' ' : c)) quote->cut = true;
}

void quoteString(Quote* quote, const char* text) {
  quoteReset(quote);
  for (; *text; ++text) quotePut(quote, static_cast<unsigned char>(*text));
}

// Trailing blanks go; a quote cut at its limit also loses a character split by the cut.
const char* quoteEnd(Quote* quote) {
  Field<kQuoteLimit>& words = quote->words;
  if (quote->cut) {
    words.length = static_cast<int>(utf8WholeLength(words.text, static_cast<size_t>(words.length)));
  }
  while (words.length > 0 && words.text[words.length - 1] == ' ') --words.length;
  words.text[words.length] = '\0';
  return words.text;
}

void tell(const Reader* reader, int code, StatementLocation at, const char* message) {
  reportTo(reader->sink, code, at.line, at.column, message);
}

// The message is the lead, then the quoted words when there are any.
void tellQuoted(const Reader* reader, int code, StatementLocation at, const char* lead,
                Quote* words) {
  const char* quoted = quoteEnd(words);
  char message[256];
  if (quoted[0] == '\0') {
    std::snprintf(message, sizeof message, "%s", lead);
  } else {
    std::snprintf(message, sizeof message, "%s: \"%s%s\"", lead, quoted, words->cut ? "..." : "");
  }
  tell(reader, code, at, message);
}

void tellCut(const Reader* reader, int code, StatementLocation at, const char* what, int limit) {
  char message[128];
  std::snprintf(message, sizeof message, "%s keeps its first %d bytes; the rest is dropped", what,
                limit);
  tell(reader, code, at, message);
}

// A byte order mark is no text. Returns whether c is one of its bytes at the file's start; the
// bytes of a mark that breaks off are ignored text like any other.
bool takeByteOrderMark(Reader* reader, int c) {
  static const int mark[] = {0xEF, 0xBB, 0xBF};
  int& length = reader->watch.markLength;
  if (length < 0) return false;
  if (length < 3 && reader->here.line == 1 && reader->here.column == length + 1 &&
      c == mark[length]) {
    ++length;
    return true;
  }
  int read = length;
  length = -1;
  if (read < 3 && read > 0) {
    TopLevelWatch& watch = reader->watch;
    watch.collecting = true;
    watch.code = DiagStrayText;
    watch.at = StatementLocation{1, 1};
    watch.strayLine = 1;
    quoteReset(&watch.words);
    for (int i = 0; i < read; ++i) quotePut(&watch.words, mark[i]);
  }
  return false;
}

void beginIgnored(Reader* reader) {
  TopLevelWatch& watch = reader->watch;
  int* told = watch.afterPeriod ? &watch.afterPeriodLine : &watch.strayLine;
  if (*told == reader->here.line) return;
  *told = reader->here.line;
  watch.collecting = true;
  watch.code = watch.afterPeriod ? DiagTextAfterPeriod : DiagStrayText;
  watch.at = reader->here;
  quoteReset(&watch.words);
}

void endIgnored(Reader* reader) {
  TopLevelWatch& watch = reader->watch;
  takeByteOrderMark(reader, kEnd);
  if (!watch.collecting) return;
  watch.collecting = false;
  tellQuoted(reader, watch.code, watch.at,
             watch.code == DiagTextAfterPeriod
                 ? "words after the period that ends the text block are dropped"
                 : "text outside any block is ignored",
             &watch.words);
}

// A character of the top level that opens no block; it is ignored.
void noteIgnored(Reader* reader, int c) {
  TopLevelWatch& watch = reader->watch;
  if (endsLine(c)) {
    endIgnored(reader);
    watch.afterPeriod = false;
    return;
  }
  if (takeByteOrderMark(reader, c)) return;
  if (!watch.collecting && !isBlank(c)) beginIgnored(reader);
  if (watch.collecting) quotePut(&watch.words, c);
}

void noteBlockOpens(Reader* reader) {
  endIgnored(reader);
  reader->watch.afterPeriod = false;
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

// A file cut at one of its bounds is told to the sink, or, when the engine reads without one,
// to the log of findings (TIRNEL_LOG), so that a cut is never silent.
void tellFileCut(Reader* reader, StatementLocation where, const char* message) {
  if (reader->sink) {
    reportTo(reader->sink, DiagFileTooLarge, where.line, where.column, message);
  } else {
    logDiagnostic(DiagFileTooLarge, reader->context->fileName, where.line, where.column, message);
  }
}

void addStatement(Reader* reader, const char* name, const char* argument, StatementLocation where) {
  if (reader->failed) return;
  ScriptContext* context = reader->context;
  reader->storedBytes += static_cast<long>(std::strlen(name) + std::strlen(argument)) + 2;
  if (stringListCount(context->statementNames) >= kStatementLimit ||
      reader->storedBytes > kStatementBytesLimit) {
    reader->failed = true;
    tellFileCut(reader, where,
                "the file holds more than the engine keeps of one file (a million statements or "
                "32 MiB); the rest is dropped");
    return;
  }
  if (stringListAppend(context->statementNames, name) < 0 ||
      stringListAppend(context->statementArguments, argument) < 0) {
    reader->failed = true;
    return;
  }
  recordLocation(context, where);
}

// A comment inside a text block, told with the words it leaves out of the text.
int skipToldComment(Reader* reader) {
  StatementLocation at = reader->here;
  Quote words;
  quoteReset(&words);
  int c = rawChar(reader);
  for (; c != kEnd && c != '\n'; c = rawChar(reader)) quotePut(&words, c);
  tellQuoted(reader, DiagCommentInText, at, "\";\" starts a comment, which is left out of the text",
             &words);
  return c;
}

int readTextChar(Reader* reader) {
  int c = rawChar(reader);
  if (c != ';') return c;
  return reader->sink ? skipToldComment(reader) : skipComment(reader);
}

struct TextWatch {
  bool cutTold;
  bool markTold;
  bool atLineStart;  // only blanks since the last line break of the block
};

// One character of a text block, kept or dropped by the limit.
void watchTextChar(const Reader* reader, TextWatch* watch, int c, bool kept) {
  if (!kept && !watch->cutTold) {
    watch->cutTold = true;
    tellCut(reader, DiagTextCut, reader->here, "the text block", kTextLimit);
  }
  if (c == '\r' || c == '\n') {
    watch->atLineStart = true;
    return;
  }
  if (!watch->atLineStart || isBlank(c)) return;
  watch->atLineStart = false;
  if ((c == '#' || c == '@' || c == '!') && !watch->markTold) {
    watch->markTold = true;
    char message[128];
    std::snprintf(message, sizeof message,
                  "\"%c\" begins a line inside a text block, which goes on to the next period; "
                  "is a period missing before it?",
                  c);
    tell(reader, DiagBlockMarkInText, reader->here, message);
  }
}

void readTextBlock(Reader* reader, StatementLocation start) {
  Field<kTextLimit> text;
  fieldReset(&text);
  TextWatch watch{false, false, false};
  bool afterCr = false;
  int c = readTextChar(reader);
  for (; c != kEnd && c != '.'; c = readTextChar(reader)) {
    if (c == '\n' && afterCr) {
      afterCr = false;
      continue;
    }
    afterCr = c == '\r';
    bool kept = fieldPut(&text, afterCr ? '\n' : c);
    if (reader->sink) watchTextChar(reader, &watch, c, kept);
  }
  if (reader->sink && c == kEnd) {
    tell(reader, DiagTextUnclosed, start,
         "the text block has no closing period and runs to the end of the file");
  }
  reader->watch.afterPeriod = c == '.';
  addStatement(reader, "*t", text.text, start);
}

bool endsWord(int c) {
  return endsLine(c) || c == ' ' || c == '\t' || c == '"' || c == '$' || c == '%';
}

// The bytes an argument's limit dropped. A carriage return dropped alone as the last byte is
// no loss, since the argument would lose it as its last byte anyway; so the first drop is told
// only once it is known to be more than that.
struct Drops {
  int count;  // stops at 2
  StatementLocation first;
  bool firstIsCr;
  bool told;
};

void noteDrop(Drops* drops, StatementLocation at, int c) {
  if (drops->count == 0) {
    drops->first = at;
    drops->firstIsCr = c == '\r';
  }
  if (drops->count < 2) ++drops->count;
}

void tellArgumentCut(const Reader* reader, Drops* drops) {
  if (!reader->sink || drops->told) return;
  if (drops->count < 2 && (drops->count == 0 || drops->firstIsCr)) return;
  drops->told = true;
  tellCut(reader, DiagNameCut, drops->first, "the command argument", kNameLimit);
}

// A quoted text counts only when it is closed before the line ends; the end of the file
// keeps what was read. Returns the character that ended it.
int readQuoted(Reader* reader, Field<kNameLimit>* argument, Drops* drops) {
  StatementLocation opening = reader->here;
  Field<kNameLimit> quoted;
  fieldReset(&quoted, argument->limit - argument->length);
  Drops quotedDrops{};
  int c = readChar(reader);
  for (; c != kEnd && c != '"' && c != '\n'; c = readChar(reader)) {
    if (!fieldPut(&quoted, c)) noteDrop(&quotedDrops, reader->here, c);
  }
  if (c != '\n') {
    for (int i = 0; i < quoted.length; ++i) fieldPut(argument, quoted.text[i]);
    if (quoted.cut) fieldCut(argument);
    if (drops->count == 0) {
      *drops = quotedDrops;
    } else if (quotedDrops.count > 0) {
      drops->count = 2;
    }
    tellArgumentCut(reader, drops);
  } else if (reader->sink) {
    Quote words;
    quoteString(&words, quoted.text);
    tellQuoted(reader, DiagQuoteUnclosed, opening,
               "a quoted text not closed on its line is left out", &words);
  }
  return c;
}

// The argument starts with the character that ended the word and runs to the line feed.
void readArgument(Reader* reader, int c, Field<kNameLimit>* argument) {
  Drops drops{};
  while (c != kEnd && c != '\n') {
    if (c == '"') {
      if (readQuoted(reader, argument, &drops) != '"') break;
    } else if (c != ' ' && c != '\t' && !fieldPut(argument, c)) {
      noteDrop(&drops, reader->here, c);
      tellArgumentCut(reader, &drops);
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
  bool wordCut = false;
  do {
    if (!fieldPut(&word, c) && !wordCut && reader->sink) {
      wordCut = true;
      tellCut(reader, DiagNameCut, reader->here, "the command word", kNameLimit);
    }
    c = readChar(reader);
  } while (!endsWord(c));
  Field<kNameLimit> argument;
  fieldReset(&argument);
  if (!endsLine(c)) readArgument(reader, c, &argument);
  addStatement(reader, word.text, argument.text, start);
}

enum LineResult { LineDone, LineBlockEnds };

// What a choice line dropped; told once the line is known to be kept or discarded.
struct ChoiceWatch {
  bool hasWords;                // the first field holds more than blanks
  int wordsFrom;                // where in the field they begin
  StatementLocation firstWord;  // and where in the file
  bool textCut;
  StatementLocation textCutAt;
  bool labelCut;
  StatementLocation labelCutAt;
};

// length is that of the first field after c.
void watchChoiceText(const Reader* reader, ChoiceWatch* watch, int c, bool kept, int length) {
  if (!watch->hasWords && !isBlank(c)) {
    watch->hasWords = true;
    watch->wordsFrom = kept ? length - 1 : length;
    watch->firstWord = reader->here;
  }
  if (!kept && !watch->textCut) {
    watch->textCut = true;
    watch->textCutAt = reader->here;
  }
}

// A "!" or the end of the file inside a choice line: the line is discarded and the block ends.
// Only a "!" after words is worth a note; on a line of its own it is the block's normal end.
LineResult endBlockInLine(Reader* reader, int c, bool hadWords) {
  if (c == '!' && hadWords && reader->sink) {
    tell(reader, DiagChoiceBang, reader->here,
         "\"!\" ends the choice block here; this line is discarded");
    // The rest of the line is ignored text that this note already covers.
    reader->watch.strayLine = reader->here.line;
  }
  return LineBlockEnds;
}

void tellChoiceDiscarded(const Reader* reader, int code, StatementLocation at, const char* lead,
                         const char* text) {
  Quote words;
  quoteString(&words, text);
  tellQuoted(reader, code, at, lead, &words);
}

// One choice line: the text before the first comma, the label after it. Returns whether the
// block goes on after this line.
LineResult readChoiceLine(Reader* reader) {
  Field<kNameLimit> text;
  Field<kNameLimit> label;
  fieldReset(&text);
  StatementLocation start{};  // where the text begins; a line without a text stores nothing
  ChoiceWatch watch{};
  int c = readChar(reader);
  for (;; c = readChar(reader)) {
    if (c == kEnd || c == '!') return endBlockInLine(reader, c, watch.hasWords);
    if (c == '\r' || c == '\n') {
      if (watch.hasWords && reader->sink) {
        tellChoiceDiscarded(reader, DiagChoiceNoComma, watch.firstWord,
                            "a choice line without a comma is discarded",
                            text.text + watch.wordsFrom);
      }
      return LineDone;
    }
    if (c != ',') {
      if (text.length == 0) start = reader->here;
      bool kept = fieldPut(&text, c);
      if (reader->sink) watchChoiceText(reader, &watch, c, kept, text.length);
    } else if (text.length > 0) {
      break;
    }
  }
  StatementLocation comma = reader->here;
  fieldReset(&label);
  for (c = readChar(reader);; c = readChar(reader)) {
    if (c == kEnd || c == '!') return endBlockInLine(reader, c, true);
    if (c == '\r' || c == '\n') break;
    if (c != ' ' && !fieldPut(&label, c) && !watch.labelCut) {
      watch.labelCut = true;
      watch.labelCutAt = reader->here;
    }
  }
  if (label.length == 0) {
    if (reader->sink) {
      tellChoiceDiscarded(reader, DiagChoiceNoLabel, comma,
                          "a choice without a label after its comma is discarded",
                          text.text + watch.wordsFrom);
    }
    return LineDone;
  }
  addStatement(reader, label.text, text.text, start);
  if (reader->sink && watch.textCut) {
    tellCut(reader, DiagNameCut, watch.textCutAt, "the choice text", kNameLimit);
  }
  if (reader->sink && watch.labelCut) {
    tellCut(reader, DiagNameCut, watch.labelCutAt, "the choice's label", kNameLimit);
  }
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
    if (c != '@' && c != '#' && c != '!') {
      if (reader->sink) noteIgnored(reader, c);
      continue;
    }
    if (reader->sink) noteBlockOpens(reader);
    if (c == '@') {
      readTextBlock(reader, reader->here);
    } else if (c == '#') {
      readCommandLine(reader, reader->here);
    } else {
      readChoiceBlock(reader, reader->here);
    }
  }
  if (reader->sink) endIgnored(reader);
}

void resolveLabels(ScriptContext* context) {
  int count = stringListCount(context->statementNames);
  int arguments = stringListCount(context->statementArguments);
  if (arguments < count) count = arguments;
  for (int i = 0; i < count; ++i) {
    if (!definesLabel(stringListGet(context->statementNames, i))) continue;
    DictionaryEntry* entry =
        dictionaryFind(context->labels, stringListGet(context->statementArguments, i), false);
    if (entry) setEntryNumber(entry, i);
  }
}

}  // namespace

int loadScenarioFile(ScriptContext* context, const char* name) {
  return loadScenarioFileObserved(context, name, nullptr);
}

int loadScenarioFileObserved(ScriptContext* context, const char* name, const DiagnosticSink* sink) {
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
  Reader reader{};
  reader.context = context;
  reader.archive = context->archive;
  reader.here = StatementLocation{1, 1};
  reader.next = StatementLocation{1, 1};
  reader.sink = sink;
  readStatements(&reader);
  // A load within an advance spends of what the advance may read.
  if (context->allowance.active) context->allowance.fileBytes -= reader.bytesRead;
  archiveCloseEntry(context->archive);
  resolveLabels(context);
  return reader.failed || reader.cut ? 2 : 0;
}

int statementLocation(const ScriptContext* context, int index, int* line, int* column) {
  if (!context || index < 0 || index >= context->statementLocationCount) return 1;
  *line = context->statementLocations[index].line;
  *column = context->statementLocations[index].column;
  return 0;
}

bool definesLabel(const char* statementName) {
  return statementName && std::strcmp(statementName, kLabelWord) == 0;
}

int labelStatement(const ScriptContext* context, const char* label) {
  if (!context || !label) return -1;
  DictionaryEntry* entry = dictionaryFind(context->labels, label, true);
  return entry ? entryNumber(entry) : -1;
}
