// The program entry: the engine is wired together here, and everything else happens in
// runProgram. The only arguments it knows are --version and --help, which answer before SDL
// is started; any other argument is ignored, as a game has always been played without any.
// Before anything, the process is made sure of its standard streams (process_start.h).
#include <cstdio>
#include <cstring>

#include "core/process_start.h"
#include "core/program.h"
#include "player/engine_wiring.h"

#ifndef TIRNEL_VERSION
#error "the build passes TIRNEL_VERSION, the version of the project"
#endif

int main(int argc, char** argv) {
  prepareProcess();
  if (argc > 1 && std::strcmp(argv[1], "--version") == 0) {
    std::puts("tirnel " TIRNEL_VERSION);
    return 0;
  }
  if (argc > 1 && std::strcmp(argv[1], "--help") == 0) {
    std::puts(
        "usage: tirnel  (plays the game whose archives ga, ma, sa and ta are in the "
        "working directory)");
    return 0;
  }
  wireEngine();
  return runProgram();
}
