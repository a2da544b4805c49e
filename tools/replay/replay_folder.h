// The working folder of a replay: a fresh temporary folder holding links to the game's
// archives, so that the saves a replay writes never land in the game's own folder and a
// save left by an earlier play never changes what a replay sees.
#pragma once

#include <string>

struct ReplayFolder {
  std::string path;  // absolute; empty when none was made
};

enum ReplayFolderResult { FolderReady = 0, FolderNoArchives = 1, FolderNotMade = 2 };

// Makes the folder with a link to each of ga, ma, sa and ta that the game folder holds.
int makeReplayFolder(const std::string& gameDir, ReplayFolder* folder);
// Copies GlobalSave.xml and every LocalSave*.xml of the folder into outDir; 0, or 1 when one
// could not be copied.
int copySaves(const ReplayFolder& folder, const std::string& outDir);
// Removes the folder and its links, never what they point to.
void removeReplayFolder(ReplayFolder* folder);
