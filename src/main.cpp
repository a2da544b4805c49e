// The program entry: the engine is wired together here, and everything else happens in
// runProgram.
#include "core/program.h"
#include "player/engine_wiring.h"

int main() {
  wireEngine();
  return runProgram();
}
