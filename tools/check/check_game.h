// Checks a whole game folder before it is played: its configuration documents, its scenario
// files and the pictures, music and sounds they name, with the engine's own readers.
#pragma once

#include "check_report.h"

// Fills the report (sorted) and returns the exit status: 0 clean, 1 errors, 2 a game folder
// the engine cannot start. Needs SDL's dummy video and audio drivers (or real ones) to be
// usable; the working directory is restored before it returns.
int checkGame(const char* gameDir, CheckReport* report);
