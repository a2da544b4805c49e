// How a message appears and how long auto mode waits on it, when the game switches those
// comforts on: characters appear at a steady rate, whole UTF-8 characters at a time, and the
// pause before an automatic advance grows with the message's length.
#pragma once

#include <cstdint>

// The number of characters (not bytes) of the text, a byte that starts no valid sequence
// counting as one.
int characterCount(const char* text);
// How many bytes of the text show after elapsed milliseconds at that rate: always whole
// characters, never more than the text, the whole text for a rate below 1.
int revealedBytes(const char* text, uint32_t elapsed, int charactersPerSecond);
// The milliseconds from the message's last character until auto mode advances: the pause
// plus 50 for each character.
uint32_t autoAdvanceDelay(const char* text, int pause);
