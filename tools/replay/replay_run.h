// Plays the steps of a replay script on a started game, one after the other, and checks its
// expectations as they come.
#pragma once

#include <string>
#include <vector>

#include "replay_script.h"

class PlayDriver;

enum ReplayExit { ReplayPassed = 0, ReplayFailed = 1, ReplayUnusable = 2 };

struct ReplayRun {
  PlayDriver* play;
  std::string scriptName;  // as the user named it, for the messages
  std::string outDir;      // absolute: where pictures go
};

// Runs every step; stops at the first expectation that does not hold (ReplayFailed) or
// picture that cannot be written (ReplayUnusable), with a line to stderr that names the
// script's line.
int runReplay(const ReplayRun& run, const std::vector<ReplayStep>& steps);
