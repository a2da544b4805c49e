// The reader comforts a game switches on in "Settings.xml": an element Comforts under the
// root, one child per comfort, each off when absent and on when present, its text (where it
// has one) a setting. A game without the element behaves exactly as before: every comfort is
// off, and the keys and buttons that serve them do nothing.
#pragma once

#include <cstdint>

struct Archive;
struct DiagnosticSink;

// The most words of the quick menu a game can name, and the longest word kept.
constexpr int kQuickMenuTexts = 12;

// One word a game gave the quick menu: the attribute that names it, and the word shown.
struct ComfortText {
  char name[16];
  char text[32];
};

enum SmoothTextEdge { EdgeNone = 0, EdgeShadow = 1, EdgeOutline = 2 };

// The most bytes a text of a comfort keeps, its end included; a longer one is cut back to a
// whole character.
constexpr int kComfortTextBytes = 256;

// What the confirm comfort asks and the top menu's entry it adds, each an element under
// "confirm".
struct ConfirmTexts {
  char overwrite[kComfortTextBytes];      // before a save replaces the one in its slot
  char load[kComfortTextBytes];           // before a save is loaded
  char quit[kComfortTextBytes];           // before the window closes
  char returnToStart[kComfortTextBytes];  // before the story begins again
  char menuEntry[kComfortTextBytes];      // the top menu's entry that begins it again
};

// The texts of the preferences screen, each an attribute of its element.
struct PreferenceTexts {
  char entry[64];       // the top menu's entry; "Preferences" by default
  char textSpeed[64];   // "Text speed"
  char autoPause[64];   // "Auto-mode pause"
  char music[64];       // "Music volume"
  char sound[64];       // "Sound volume"
  char fullScreen[64];  // "Full screen"
  char scale[64];       // "Window scale"
  char on[64];          // full screen's values: "on", "off"
  char off[64];
};

struct Comforts {
  bool smoothText;          // anti-aliased glyphs
  int smoothEdge;           // SmoothTextEdge: "shadow" or "outline", each with an optional colour
  uint32_t edgeColour;      // 0xRRGGBB; black by default
  bool clickMarker;         // a mark after the message while the engine waits for the reader
  int markerPeriod;         // milliseconds of one blink; 800 by default
  bool textSpeed;           // characters appear one by one
  int charactersPerSecond;  // 40 by default
  bool backlog;             // the last messages, over the dimmed picture
  bool skip;                // Ctrl skips messages read in an earlier play
  bool autoMode;            // A toggles advancing on its own
  int autoPause;            // milliseconds before an automatic advance, plus 50 per character
  bool hideWindow;          // H or the middle button hides the message window
  bool quickSave;           // F5 saves into the quick slot, F9 loads it
  bool windowScale;         // F10 cycles the window through 1, 2 and 3 times 640x480
  int scale;                // the first scale, 1 by default
  bool rollback;            // the wheel and PageUp step back through the stops read, down forward
  bool panel;               // a darker, padded panel behind the menu and the backlog
  uint32_t panelColour;     // 0xRRGGBB; black by default
  int panelOpacity;         // 0 (none) to 255 (opaque); 176 by default
  bool saveScreen;          // the slots shown with the picture and message of each save
  char saveHeading[64];     // the heading of the slots to save into; "Save" by default
  char loadHeading[64];     // the heading of the slots to load from; "Load" by default
  // A yes/no question before an act that loses something, and what it asks.
  bool confirm;
  ConfirmTexts confirmTexts;
  bool quickMenu;  // a row of words at the bottom edge that act as the comforts' keys
  // The words the game gave its attributes, in their order; a word it does not name keeps the
  // engine's English one.
  ComfortText quickMenuTexts[kQuickMenuTexts];
  int quickMenuTextCount;
  bool preferences;  // a screen of the reader's settings, from the menu's top entries
  PreferenceTexts preferenceTexts;  // its entry's name and its lines' labels
};

// Every comfort off, with the default settings.
Comforts defaultComforts();
// The comforts of the scenario archive's Settings.xml; all off when it has none, is missing or
// does not parse. A setting that cannot be read keeps its default and, when a sink listens,
// is reported (X602) with its line.
Comforts loadComforts(Archive* archive, const DiagnosticSink* sink);
