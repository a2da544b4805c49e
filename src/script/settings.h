// The texts of the system menu, the number of save slots, the save-name template, the credit
// text, the text of a failed save and the game's own font, read from "Settings.xml" of the
// scenario archive with defaults for whatever the document lacks.
#pragma once

struct Archive;
struct DiagnosticSink;
struct TextBuffer;

struct Settings {
  TextBuffer* yesText;
  TextBuffer* noText;
  TextBuffer* saveText;
  TextBuffer* loadText;
  TextBuffer* creditEntryText;
  int saveSlotCount;
  TextBuffer* saveNameTemplate;
  TextBuffer* emptySlotName;
  TextBuffer* creditText;
  TextBuffer* fontEntry;  // empty: the system face
  TextBuffer* saveFailedText;
};

// The settings, or null only when memory for the defaults is short.
Settings* loadSettings(Archive* archive);
// The same record, telling the sink of every element whose text is ignored or bent (with the
// value that stays), of elements where no setting is read, and of a Settings.xml that does not
// parse. A missing document is no finding. A null sink is loadSettings.
Settings* loadSettingsObserved(Archive* archive, const DiagnosticSink* sink);
void destroySettings(Settings* settings);  // null is ignored
// i = 0 yes, 1 no, 2 save, 3 load, 4 credit; null otherwise.
const char* menuText(const Settings* settings, int i);
int saveSlotCount(const Settings* settings);
const char* saveNameTemplate(const Settings* settings);
const char* emptySlotName(const Settings* settings);
const char* creditText(const Settings* settings);
// What a slot line or the quick save's note shows for a moment when a save could not be
// written, from a "saveFailed" element of SaveInfomation; "Save failed" by default.
const char* saveFailedText(const Settings* settings);
// The entry of the scenario archive that holds the game's own face (a TrueType or OpenType
// file), from a "font" element at the root; null when the game names none and the system face
// is used.
const char* gameFontName(const Settings* settings);
