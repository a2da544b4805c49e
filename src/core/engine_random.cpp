// The C standard's sample linear congruential generator: small, fast and the same everywhere,
// so a seeded test sees the same draws on every machine.
#include "core/engine_random.h"

namespace {
uint32_t state = 1;
}

void seedEngineRandom(uint32_t seed) { state = seed; }

int engineRandom() {
  state = state * 1103515245u + 12345u;
  return static_cast<int>((state / 65536u) % 32768u);
}
