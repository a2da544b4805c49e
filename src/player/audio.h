// Background music (one piece, looping) from archive "ma" and one sound effect at a time on
// mixer channel 1 from archive "sa". The mixer's callbacks only set flags.
#pragma once

void playMusic(const char* name);
void stopMusic();
void playSound(const char* name);
void stopSound();
void musicFinished();
void soundFinished(int channel);
// What the callbacks recorded since the last start of music or sound (for tests).
bool musicHasFinished();
bool soundHasFinished();
