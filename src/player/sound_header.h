// What a sound file will take once the mixer has loaded it, read without decoding it, so that
// a sound effect too long to hold in memory is refused before the mixer allocates it. The
// mixer decodes a sound effect whole: a WAV into a buffer as long as its data chunk claims,
// an Ogg Vorbis into one as long as the granule positions of its pages claim, and then
// converts that into its own output format. Read here: WAV (RIFF) and Ogg Vorbis.
#pragma once

#include <SDL/SDL.h>

enum SoundHeaderResult {
  SoundHeaderRead = 0,     // *bytes holds the size
  SoundHeaderUnknown = 1,  // another format, or one too damaged for the mixer to load
};

// The mixer's output: samples a second, channels and bytes of one sample.
struct SoundOutput {
  int frequency;
  int channels;
  int sampleBytes;
};

// The sound size given when reading its header would mean walking past scanLimit bytes of the
// file: a sound effect is never that long.
constexpr long long kSoundBeyondScan = 1LL << 62;

// Reads the sound that starts at the stream's position and sets *bytes to the most the mixer's
// load holds at once: the samples as decoded from the file and as converted to output,
// whichever is more (kSoundBeyondScan when its structure runs on past scanLimit bytes). Leaves
// the stream at its position.
int readSoundSize(SDL_RWops* stream, const SoundOutput& output, long long scanLimit,
                  long long* bytes);
