// The engine's one random generator, shared by the script's "rand" and the random choices of
// animations. It yields 0 to 32767 on every platform, which the scaling r / (32767 / n + 1)
// relies on.
#pragma once

#include <cstdint>

constexpr int kEngineRandomMax = 32767;

void seedEngineRandom(uint32_t seed);
// The next value, 0 to 32767.
int engineRandom();
