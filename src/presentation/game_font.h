// The game's own text face: a TrueType or OpenType file in the scenario archive, named by the
// game's Settings.xml. The layer manager opens the system face when it is made, before any
// game document has been read; once the scenario archive is open, the player hands the
// game's face over here and it takes the system face's place.
#pragma once

struct Archive;
struct LayerManager;

// Opens the entry of the archive as the text face at the text size and makes it the manager's
// font, closing the face it had. 1 when the face was replaced; 0, with the former face still
// in use, for a null or empty name, an entry that cannot be read, data that the font library
// cannot open as a face, or short memory. The text boxes' glyph cache forgets the old face's
// glyphs, but lines already rendered keep the face they were rendered in, so the player calls
// this before it makes its first text box.
int useGameFont(LayerManager* manager, Archive* archive, const char* entryName);
