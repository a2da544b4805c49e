// The global variables' values across plays, in "GlobalSave.xml" in the working directory.
#pragma once

struct ScriptContext;

// Writes the file (a failed write leaves the previous file in place); always 0.
int saveGlobalSave(ScriptContext* context);
// 0 when the file was read, 1 when it is missing or not well-formed (nothing changes then).
int loadGlobalSave(ScriptContext* context);
