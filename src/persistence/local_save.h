// The local save slots: one "LocalSave%02d.xml" per slot in the working directory, holding the
// state of play at the moment of saving and a name to show in the slot list.
#pragma once

struct ScriptContext;
struct TextBuffer;

// The quick slot of the quick save comfort: a local save of its own beside the numbered ones.
constexpr char kQuickSavePath[] = "QuickSave.xml";

// Writes the slot's file from the context and says what the write did, for the menu that
// tells the reader: 0 when the slot's file now holds the save, 1 when it could not be made or
// written (the previous file stays).
int saveLocalSave(ScriptContext* context, int slot);
// Restores variables, file, position, status texts, text box rectangle and message from the
// slot's file and fills the command block with the commands that rebuild the saved screen.
// 0 when the file was read, 1 when it is missing or not well-formed (nothing changes then).
int loadLocalSave(ScriptContext* context, int slot);
// Sets out to the save name of the slot, or to the settings' empty-slot text when the slot
// holds none; always 0.
int readSaveName(ScriptContext* context, TextBuffer* out, int slot);

// Sets out to the first line of the message the slot's save shows (the first choice of a
// choice list), at most limit bytes of it cut at a character's start; empty when the slot holds
// none. Always 0.
int readSaveMessage(ScriptContext* context, TextBuffer* out, int slot, int limit);
int readSaveMessageFrom(ScriptContext* context, TextBuffer* out, const char* path, int limit);

// The path of the picture kept beside the slot's save: "LocalSave%02d.png" (size 32 holds it).
void slotPicturePath(char* path, int size, int slot);

// True when the slot's file is there: saving into the slot would replace a save.
bool slotHoldsSave(int slot);

// The same three for a save file of any name (the quick slot). Saving says what the write did:
// 0 when the file now holds the save, 1 when it could not be made or written (the previous file
// stays).
int saveLocalSaveAs(ScriptContext* context, const char* path);
int loadLocalSaveFrom(ScriptContext* context, const char* path);
int readSaveNameFrom(ScriptContext* context, TextBuffer* out, const char* path);

// The same save held in memory: bytes (a block of the engine's allocator, for the caller to free
// with engineFree) and size are set to exactly what a save file of this state would hold. 0, or 1
// when memory is short or the save would be larger than a save file may be read (bytes is then
// null).
int saveLocalSaveToMemory(ScriptContext* context, char** bytes, int* size);
// Loads such a save as loadLocalSaveFrom loads its file: 0 when it was read, 1 when it could not
// be (nothing changes then).
int loadLocalSaveFromMemory(ScriptContext* context, const char* bytes, int size);
