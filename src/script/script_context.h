// The whole state of a running scenario: the scenario archive "ta", the declared variables,
// the command table, the statements and labels of the current file, the execution position,
// the command block and choice list of the last advance, the texts the message window and the
// saves need, the layer definitions and the settings.
#pragma once

struct Archive;
struct Dictionary;
struct DiagnosticSink;
struct LayerDefinitions;
struct Settings;
struct StringList;
struct TextBuffer;

enum MessageKind { MessageSentence = 0, MessageSelect = 1, MessageNone = 2 };

enum CommandCode {
  CommandVariable = 0,
  CommandIfjamp = 1,
  CommandJamp = 2,
  CommandLayer = 3,
  CommandMusic = 4,
  CommandSound = 5,
  CommandText = 6,  // "*t"
  CommandMix = 7,
  CommandMask = 8,
  CommandLoad = 9,
  CommandReset = 10,
  CommandTextbox = 11,
  CommandTitle = 12,
  CommandTrans = 13,
  CommandChapter = 14,
  CommandSelectStart = 15,  // "*ss"
  CommandSelectEnd = 17,    // "*se"
};

// A word of the command table and the code it stands for.
struct CommandWord {
  const char* name;
  CommandCode code;
};

// The command words in their order of registration: a layer registered later under the same
// name replaces a word. "*t", "*ss" and "*se" are the names the lexer gives a text block and
// the two ends of a choice block, which no one writes after "#".
inline constexpr CommandWord kCommandWords[] = {
    {"variable", CommandVariable}, {"ifjamp", CommandIfjamp},   {"jamp", CommandJamp},
    {"music", CommandMusic},       {"sound", CommandSound},     {"title", CommandTitle},
    {"mix", CommandMix},           {"mask", CommandMask},       {"load", CommandLoad},
    {"reset", CommandReset},       {"textbox", CommandTextbox}, {"trans", CommandTrans},
    {"chapter", CommandChapter},   {"*t", CommandText},         {"*ss", CommandSelectStart},
    {"*se", CommandSelectEnd},
};

// Indices of statusTexts.
enum StatusText { StatusMask = 0, StatusMusic = 1, StatusTitle = 2, StatusTrans = 3 };

constexpr int kNameLimit = 127;  // statement names, arguments, the file name
constexpr int kTextLimit = 511;  // a text block

struct TextBoxRect {
  int x, y, width, height;
};

// The message window's own rectangle, the whole screen, until a "textbox" command moves it.
constexpr TextBoxRect kDefaultTextBoxRect = {0, 0, 640, 480};

// Where a statement began in its file: the line and the byte column, both counted from 1.
struct StatementLocation {
  int line;
  int column;
};

// Where an entry of the command block or of the choice list came from, so that a finding
// about it can name the statement that made it.
struct EntryOrigin {
  int statement;  // its index in its file; -1 when no statement made the entry
  int line;       // line and column 0 when the place in the file is not known
  int column;
  int file;  // index in the context's originFiles; -1 with statement
};

// The origins of one list, by entry index; entries from count on have none.
struct OriginList {
  EntryOrigin* origins;
  int count;
  int capacity;
};

// What the advance under way may still spend, so that no scenario can keep one advance
// running for long (advance in execution.h fills it and says when it stops). Outside an
// advance it is not active: then only each evaluation's own bounds hold. The evaluator and the
// lexer, which otherwise only read the context or fill its statements, draw on it.
struct AdvanceAllowance {
  bool active;
  int statements;  // statements it may still execute (or read by loading a file)
  int loads;       // scenario files it may still load, through "load" and "reset"
  long scan;       // characters the evaluator and text expansion may still scan
  long fileBytes;  // bytes of scenario files it may still read by loading them
  // Whether the log of findings writes (TIRNEL_LOG), asked once when the advance begins:
  // reading the environment for every skipped statement would cost more than the statement.
  bool logging;
  // Set when the advance returned because it reached a bound rather than at a stop; cleared
  // when anything else appends to its block (the local-save loader).
  bool cut;
};

// The scenario archive, as a finding names a scenario file: "ta/start".
constexpr char kScenarioArchiveName[] = "ta";

struct ScriptContext {
  Archive* archive;
  Dictionary* variables;  // name -> value (entry number)
  StringList* globalVariableNames;
  StringList* localVariableNames;
  Dictionary* commands;  // name -> CommandCode; for layers the pointer is the value TextBuffer
  StringList* blockNames;
  StringList* blockArguments;
  StringList* choiceLabels;
  StringList* choiceTexts;
  TextBuffer* scratch;
  TextBuffer* message;
  TextBuffer* chapterName;
  int messageKind;
  LayerDefinitions* layerDefinitions;
  Settings* settings;
  TextBuffer* statusTexts[4];
  char fileName[kNameLimit + 1];
  int position;
  StringList* statementNames;
  StringList* statementArguments;
  // Where each statement of the current file began, parallel to statementNames; only the
  // first statementLocationCount statements have one (see statementLocation in lexer.h).
  StatementLocation* statementLocations;
  int statementLocationCount;
  int statementLocationCapacity;
  Dictionary* labels;  // label -> statement index
  TextBoxRect textBoxRect;
  // Where the entries of the command block and of the choice list came from, and the files
  // they name ("ta/start"), gathered since the last advance began. The entries the local-save
  // loader and "reset" make have no origin.
  OriginList blockOrigins;
  OriginList choiceOrigins;
  StringList* originFiles;
  // What the last advance left unspent; while it runs, what it may still spend. The
  // evaluator, which otherwise only reads the context, draws on it as it scans.
  mutable AdvanceAllowance allowance;
};

// A ready context that has already run its first advance, or null (no archive, no readable
// Layers.xml, or no memory).
ScriptContext* createScript(const char* archiveName);
// The context as createScript makes it, over an archive it then owns (destroyed also when
// this fails), but before the global save and any scenario file are read: for a tool that
// looks at the game without playing it. The sink (may be null) hears of every variable
// declaration that is skipped.
ScriptContext* prepareScript(Archive* archive, const DiagnosticSink* sink);
// What reads the global save into a context being made, after Variables.xml and before the
// scenario file "start", registered by the program's entry (the persistence's reader); while
// none is registered no global save is read.
using GlobalSaveReader = int (*)(ScriptContext* context);
void setGlobalSaveReader(GlobalSaveReader reader);
void destroyScript(ScriptContext* context);  // null is ignored
LayerDefinitions* scriptLayerDefinitions(ScriptContext* context);
Settings* scriptSettings(ScriptContext* context);
// How many characters an evaluation may scan now: its own bound, or what the advance under
// way has left when that is less.
long scanAllowance(const ScriptContext* context, long own);
// Counts characters toward what the advance under way may scan; nothing outside an advance.
void chargeScan(const ScriptContext* context, long characters);
// Notes that entry (an index of the list's entries, the command block's or the choice list's)
// came from the statement with that index in the current file, or from none (-1). The entries
// after it lose their origins, since a list is refilled from its start once emptied. When
// memory is short the entry's origin is simply not known.
void noteOrigin(ScriptContext* context, OriginList* list, int entry, int statement);
// Forgets every origin of both lists and the files they name (an advance begins).
void forgetOrigins(ScriptContext* context);
// Where block entry i came from: 0 with *file (as a finding names it, "ta/start"), *line and
// *column set, the line and column 0 when the place in the file is not known; 1, with *file
// null and both numbers 0, when no statement made the entry, its origin is not known or there
// is no such entry. The file stays valid until the script runs on.
int blockLocation(const ScriptContext* context, int i, const char** file, int* line, int* column);
// The same for choice i of the choice list.
int choiceLocation(const ScriptContext* context, int i, const char** file, int* line, int* column);
