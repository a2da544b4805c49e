// Carries out the command block that one advance of the script leaves behind: layer images,
// music, sound, text, crossfade, mask, translucency, message-box rectangle, caption, choices.
#pragma once

struct ScenarioTask;

enum CommandBlockResult {
  BlockDone = 0,        // every command was carried out
  BlockChoices = 1,     // a choice list was put into the message box; the rest was not run
  BlockCrossfade = 2,   // a crossfade was started; the rest was not run
  BlockNotDisplay = 3,  // a command that is not a display command ended the block
};

int runCommandBlock(ScenarioTask* data);
