// Background music (one piece, looping) from archive "ma" and one sound effect at a time on
// mixer channel 1 from archive "sa". The mixer's callbacks only set flags.
#pragma once

// The most a sound effect may take decoded in the mixer's format: a minute of 44.1 kHz stereo
// 16-bit samples, some 10 MiB. A sound effect is a few seconds; anything longer is music,
// which is streamed.
constexpr long long kSoundBytes = 60LL * 44100 * 2 * 2;

enum AudioResult {
  AudioPlayed = 0,
  AudioStopped = 1,      // an empty name, or no mixer to load into: nobody's fault
  AudioMissing = 2,      // the entry is not in the archive, or there is no archive
  AudioUndecodable = 3,  // the entry is there but cannot be read or decoded, or is too large
};

// Stops what plays and starts the named piece or sound; an AudioResult. A piece that cannot be
// loaded leaves silence.
int playMusic(const char* name);
void stopMusic();
int playSound(const char* name);
void stopSound();
void musicFinished();
void soundFinished(int channel);
// The mixer's loudness of the music and of every channel of the sounds, 0 (silent) to
// kFullVolume; the music playing changes at once. Without an open mixer nothing changes.
constexpr int kFullVolume = 128;
void setMusicVolume(int volume);
void setSoundVolume(int volume);
// What the callbacks recorded since the last start of music or sound (for tests).
bool musicHasFinished();
bool soundHasFinished();
