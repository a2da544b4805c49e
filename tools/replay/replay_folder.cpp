// The archives are linked rather than copied: a game's pictures and music can be large, and
// the engine only reads them. The saves are the only files the engine writes, and the
// working folder is the only place it writes them.
#include "replay_folder.h"

#include <stdlib.h>

#include <filesystem>
#include <system_error>

namespace {

namespace fs = std::filesystem;

const char* const archiveNames[] = {"ga", "ma", "sa", "ta"};

bool isSave(const std::string& name) {
  if (name == "GlobalSave.xml") return true;
  return name.starts_with("LocalSave") && name.ends_with(".xml");
}

}  // namespace

int makeReplayFolder(const std::string& gameDir, ReplayFolder* folder) {
  std::error_code error;
  fs::path game = fs::absolute(gameDir, error);
  if (error) return FolderNoArchives;
  int found = 0;
  for (const char* name : archiveNames) found += fs::exists(game / name, error) ? 1 : 0;
  if (found == 0) return FolderNoArchives;

  std::string pattern = (fs::temp_directory_path(error) / "tirnel-replay-XXXXXX").string();
  if (error || !mkdtemp(pattern.data())) return FolderNotMade;
  folder->path = pattern;
  for (const char* name : archiveNames) {
    if (!fs::exists(game / name, error)) continue;
    fs::create_symlink(game / name, fs::path(folder->path) / name, error);
    if (error) {
      removeReplayFolder(folder);
      return FolderNotMade;
    }
  }
  return FolderReady;
}

int copySaves(const ReplayFolder& folder, const std::string& outDir) {
  std::error_code error;
  fs::directory_iterator entries(folder.path, error);
  if (error) return 1;
  int result = 0;
  for (const fs::directory_entry& entry : entries) {
    std::string name = entry.path().filename().string();
    if (!isSave(name) || !entry.is_regular_file(error)) continue;
    fs::copy_file(entry.path(), fs::path(outDir) / name, fs::copy_options::overwrite_existing,
                  error);
    if (error) result = 1;
  }
  return result;
}

void removeReplayFolder(ReplayFolder* folder) {
  if (folder->path.empty()) return;
  std::error_code error;
  fs::remove_all(folder->path, error);
  folder->path.clear();
}
