// Reads one scenario file of the archive into statements and labels.
#pragma once

struct ScriptContext;

// 0 when the entry was read, 1 when it cannot be opened (nothing changes then), 2 when memory
// ran short while storing statements (the file is loaded up to that point).
int loadScenarioFile(ScriptContext* context, const char* name);
