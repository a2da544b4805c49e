// tirnel-replay GAMEDIR SCRIPT [OUTDIR]: plays a game headless from a replay script and
// reports whether every expectation held. The game runs in a temporary folder that links its
// archives, on SDL's dummy drivers (unless the user chose others) and the fake clock; the
// clock of text expansion and the random generator are fixed as well, so that a replay shows
// the same pictures every time it runs. The pictures and the saves end up in OUTDIR.
//
// Exit status: 0 when every expectation held, 1 at the first that did not, 2 when the script
// or the game cannot be used.
#include <stdlib.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

#include "core/local_time.h"
#include "core/program.h"
#include "play/play_driver.h"
#include "replay_folder.h"
#include "replay_run.h"
#include "replay_script.h"

namespace {

namespace fs = std::filesystem;

const char* const usage = "usage: tirnel-replay GAMEDIR SCRIPT [OUTDIR]";
constexpr uint32_t kReplaySeed = 1;

unsigned replaySeed() { return kReplaySeed; }

// Text expansion shows this date and time, and saves are named after it.
LocalTime fixedLocalTime() { return LocalTime{2000, 1, 1, 12, 0, 0}; }

int unusable(const std::string& what) {
  std::fprintf(stderr, "tirnel-replay: %s\n", what.c_str());
  return ReplayUnusable;
}

int readScript(const std::string& path, std::vector<ReplayStep>* steps) {
  int badLine = 0;
  std::string badText;
  int result = readReplayScript(path, steps, &badLine, &badText);
  if (result == ScriptUnreadable) return unusable("cannot read " + path);
  if (result == ScriptUnknownStep) {
    std::fprintf(stderr, "%s:%d: unknown step \"%s\"\n", path.c_str(), badLine, badText.c_str());
    return ReplayUnusable;
  }
  return ReplayPassed;
}

// Starts the game in the working folder and plays the steps; the game is ended with the full
// shutdown when the script has not ended it, so that the global save is written.
int play(const std::string& gameDir, const ReplayRun& base, const std::vector<ReplayStep>& steps) {
  PlayDriver driver;
  // A replay draws the same numbers from the very start, not those of the clock.
  setSeedFunction(replaySeed);
  if (!driver.start()) return unusable(gameDir + ": the game cannot start");
  if (!driver.scenario()) return unusable(gameDir + ": the game has no scenario to play");
  ReplayRun run = base;
  run.play = &driver;
  int result = runReplay(run, steps);
  driver.quit();
  return result;
}

int replay(const std::string& gameDir, const std::string& scriptPath, const std::string& outDir) {
  std::vector<ReplayStep> steps;
  if (int result = readScript(scriptPath, &steps); result != ReplayPassed) return result;

  std::error_code error;
  fs::create_directories(outDir, error);
  fs::path out = fs::absolute(outDir, error);
  if (error || !fs::is_directory(out)) return unusable("cannot make the folder " + outDir);

  ReplayFolder folder;
  int made = makeReplayFolder(gameDir, &folder);
  if (made == FolderNoArchives) return unusable(gameDir + " holds none of ga, ma, sa and ta");
  if (made != FolderReady) return unusable("cannot make a temporary working folder");

  fs::path home = fs::current_path(error);
  if (chdir(folder.path.c_str()) != 0) {
    removeReplayFolder(&folder);
    return unusable("cannot enter " + folder.path);
  }
  int result = play(gameDir, ReplayRun{nullptr, scriptPath, out.string()}, steps);
  if (copySaves(folder, out.string()) != 0 && result == ReplayPassed) {
    result = unusable("cannot copy the saves into " + outDir);
  }
  if (!home.empty() && chdir(home.c_str()) != 0) home.clear();
  removeReplayFolder(&folder);
  return result;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 2 && std::strcmp(argv[1], "--help") == 0) {
    std::puts(usage);
    return 0;
  }
  if (argc < 3 || argc > 4) {
    std::fprintf(stderr, "%s\n", usage);
    return ReplayUnusable;
  }
  setenv("SDL_VIDEODRIVER", "dummy", 0);
  setenv("SDL_AUDIODRIVER", "dummy", 0);
  setLocalTimeSource(fixedLocalTime);
  return replay(argv[1], argv[2], argc == 4 ? argv[3] : "replay-out");
}
