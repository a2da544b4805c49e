// Reads one scenario file of the archive into statements and labels, and keeps where in the
// file each statement began.
#pragma once

struct ScriptContext;

// 0 when the entry was read, 1 when it cannot be opened (nothing changes then), 2 when memory
// ran short while storing statements (the file is loaded up to that point).
int loadScenarioFile(ScriptContext* context, const char* name);
// Where the statement with that index began in the current file (the context's fileName):
// 0 with *line and *column set, both counted from 1; 1, with both untouched, when there is no
// such statement or its place is unknown because memory ran short while the file was read.
int statementLocation(const ScriptContext* context, int index, int* line, int* column);
