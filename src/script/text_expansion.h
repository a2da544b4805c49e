// Fills in the "$expression$" and "%name%" placeholders of a text.
#pragma once

struct ScriptContext;
struct TextBuffer;

// Empties output and writes the expanded text into it; uses the context's scratch buffer. 0
// when the whole expansion is there, 1 when memory ran short for a part of it (the output is
// then shorter, and a caller that must not keep a cut text, like a save's name, leaves it out).
int expandText(ScriptContext* context, TextBuffer* output, const char* text);
// Walks a text as expandText reads it: plain gets each character that stands for itself (a
// doubled marker gives one), placeholder each placeholder with its marker ("$" or "%"), its
// characters with blanks left out (in scratch, which is emptied first) and the offset of its
// opening marker. Either callback may be null.
void walkPlaceholders(const char* text, TextBuffer* scratch, void (*plain)(void* data, char c),
                      void (*placeholder)(void* data, char marker, const char* content, int offset),
                      void* data);
// True for the names a "%...%" placeholder knows: "chapter" and the parts of the date and time.
bool isPlaceholderName(const char* name);
