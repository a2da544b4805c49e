// Fills in the "$expression$" and "%name%" placeholders of a text.
#pragma once

struct ScriptContext;
struct TextBuffer;

// Empties output and writes the expanded text into it; uses the context's scratch buffer.
void expandText(ScriptContext* context, TextBuffer* output, const char* text);
