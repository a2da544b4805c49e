// The faults a game can hold, each with a stable code, as the checker reports them before
// play and the engine (with TIRNEL_LOG set) reports them while playing. Both write a finding
// as "file:line:column: severity code: message", so an author can search for a code and an
// editor can jump to the place.
#pragma once

#include <cstddef>

enum DiagnosticSeverity { SeverityWarning = 0, SeverityError = 1, SeverityFatal = 2 };

// The codes never change meaning once given out; new faults get new codes.
enum DiagnosticCode {
  // Scenario files as read: what the reader drops or cuts.
  DiagTextAfterPeriod = 0,  // S101 words after the period that ends a text block
  DiagTextCut,              // S102 a text block longer than 511 bytes
  DiagNameCut,              // S103 a command word, argument or choice field over 127 bytes
  DiagChoiceNoComma,        // S104 a choice line without a comma
  DiagChoiceBang,           // S105 a "!" inside a choice line ends the block
  DiagChoiceNoLabel,        // S106 a choice line with nothing after its comma
  DiagCommentInText,        // S107 a ";" inside a text block
  DiagStrayText,            // S108 text outside any block
  DiagTextUnclosed,         // S109 a text block that runs to the end of the file
  DiagBlockMarkInText,      // S110 a line starting with "#", "@" or "!" inside a text block
  DiagQuoteUnclosed,        // S111 a quoted text in a command line that the line break cuts
  DiagMessageOverflow,      // S112 a message with more lines than its text box shows
  DiagInvalidUtf8,          // S113 bytes that are not UTF-8 in a text, choice or caption
  // Commands and their arguments.
  DiagUnknownCommand,    // C201 neither a keyword nor a layer name
  DiagLoadArguments,     // C202 a "load" that names no file
  DiagTextboxArguments,  // C203 a "textbox" without four integers
  DiagOnOffArgument,     // C204 "mask" or "trans" with neither "on" nor "off"
  // Flow: labels and files.
  DiagUndefinedLabel,   // L301 a jump, choice or load to a label the file does not define
  DiagMissingScenario,  // L302 a "load" of a file the scenario archive lacks
  DiagDuplicateLabel,   // L303 a label defined twice (the last one counts)
  DiagUnreachable,      // L304 statements no path reaches
  // Variables and expressions.
  DiagUndeclaredVariable,  // V401 a name Variables.xml does not declare
  DiagInvalidExpression,   // V402 an expression that never has a value
  DiagSuspectExpression,   // V403 an expression that reads other than it looks
  DiagAssignmentIgnored,   // V404 a "variable" statement that changes nothing
  DiagGlobalBeforeStop,    // V405 a global changed before the first stop, then undone
  DiagUnknownPlaceholder,  // V406 a "%name%" the engine does not know
  // Resources in "ga", "ma" and "sa".
  DiagMissingResource,  // R501 an image, music or sound the archive lacks
  DiagUndecodable,      // R502 an entry that does not decode
  DiagAlphaChannel,     // R503 a PNG with an alpha channel (drawn opaque)
  DiagMissingFrame,     // R504 a frame of an animation without its image
  // Configuration documents.
  DiagLayerSkipped,     // X601 a layer definition the engine skips
  DiagSettingSkipped,   // X602 a setting the engine ignores
  DiagVariableSkipped,  // X603 a variable declaration the engine skips
  DiagNoLayers,         // X604 no readable Layers.xml: the game cannot start
  DiagNoScenario,       // X605 no scenario archive or no "start"
  DiagDocumentUnreadable,  // X606 a Settings.xml or Variables.xml that does not parse
  // Saving.
  DiagSaveFailed,  // P701 a save that could not be written
  // Added later; the ids stay as given out.
  DiagFileTooLarge,   // S114 a scenario file with more statements than one file may hold
  DiagSoundTooLarge,  // R505 a sound effect longer than one may be to be held decoded
  DiagMediaBudget,    // R506 a picture or sound that would pass the budget of decoded media
  DiagnosticCodeCount
};

// "S101" and the like; null for a value outside the table.
const char* diagnosticId(int code);
int diagnosticSeverity(int code);             // SeverityWarning for a value outside the table
const char* severityName(int severity);       // "warning", "error", "fatal"

// Writes "file:line:column: severity code: message" into out (always terminated when size is
// not 0); a line or column of 0 is left out, and so is the file when null or empty. Returns
// the length the whole line has, as snprintf does.
int formatDiagnostic(char* out, size_t size, int code, const char* file, int line, int column,
                     const char* message);

// While playing: writes "tirnel: " and the formatted line to stderr when TIRNEL_LOG is on,
// once for each code and place (or code and message, for a finding without a line). Silent
// otherwise.
void logDiagnostic(int code, const char* file, int line, int column, const char* message);
// Forgets which findings were written (a test plays several games in one process).
void resetDiagnosticLog();

// Where a reader of scenario files or configuration documents tells what it skipped, cut or
// ignored, for a tool that explains a game to its author. The engine reads with no sink.
struct DiagnosticSink {
  // message may be null when the code says it all; line and column are 0 when unknown.
  void (*report)(void* data, int code, int line, int column, const char* message);
  void* data;
};
// Passes the finding on; a null sink (or one without report) takes nothing.
void reportTo(const DiagnosticSink* sink, int code, int line, int column, const char* message);
