// Reads one scenario file of the archive into statements and labels, and keeps where in the
// file each statement began.
#pragma once

struct DiagnosticSink;
struct ScriptContext;

// The bytes one scenario file may hold before its statements end; the lexer asks the archive
// for at most one byte more, to tell a file of exactly this size from a longer one.
constexpr long kScenarioFileByteLimit = 64L << 20;

// The statement name that defines a label, "#label name": a word of the file, not of the
// command table, which is why executing the statement does nothing.
constexpr char kLabelWord[] = "label";

// 0 when the entry was read, 1 when it cannot be opened (nothing changes then), 2 when memory
// ran short while storing statements, or the file holds more than one file may (a million
// statements, 32 MiB of them, or 64 MiB of bytes in all): the file is loaded up to that point,
// and a file cut at one of these bounds is told to the log of findings (TIRNEL_LOG).
int loadScenarioFile(ScriptContext* context, const char* name);
// The same, telling the sink (may be null) of everything the reading drops, cuts or ignores,
// each with the line and column where it happens and a code of diagnostics.h (S101 to S111, S114),
// so that a tool can explain to the author what the engine will make of the file.
int loadScenarioFileObserved(ScriptContext* context, const char* name, const DiagnosticSink* sink);
// Where the statement with that index began in the current file (the context's fileName):
// 0 with *line and *column set, both counted from 1; 1, with both untouched, when there is no
// such statement or its place is unknown because memory ran short while the file was read.
int statementLocation(const ScriptContext* context, int index, int* line, int* column);
// Whether a statement of that name defines the label its argument names. Every such statement
// does, whatever block it stands in, and the last definition of a label is the one that holds.
bool definesLabel(const char* statementName);
// The index of the statement the label names in the current file, or -1 when the file does
// not define it.
int labelStatement(const ScriptContext* context, const char* label);
