// The program entry: everything happens in runProgram.
#include "core/program.h"

int main() { return runProgram(); }
