// Music and a sound for the played games: the committed Ogg Vorbis tone beside these tests
// and a short click made as a WAV file.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>

#include "support/files.h"

// A 0.4 s Ogg Vorbis tone (a 440 Hz sine, mono at 22050 Hz).
inline std::string toneOgg() {
  return readFile((std::filesystem::path(__FILE__).parent_path() / "data" / "tone.ogg").string());
}

// A mono 16-bit WAV file of a 0.1 s click.
inline std::string clickWav() {
  auto put = [](std::string& out, uint32_t value, int bytes) {
    for (int i = 0; i < bytes; ++i) out.push_back(static_cast<char>((value >> (8 * i)) & 0xff));
  };
  const uint32_t samples = 2205;
  std::string out = "RIFF";
  put(out, 36 + samples * 2, 4);
  out += "WAVEfmt ";
  put(out, 16, 4);
  put(out, 1, 2);  // PCM
  put(out, 1, 2);  // mono
  put(out, 22050, 4);
  put(out, 44100, 4);
  put(out, 2, 2);
  put(out, 16, 2);
  out += "data";
  put(out, samples * 2, 4);
  for (uint32_t i = 0; i < samples; ++i) put(out, (i / 20) % 2 ? 6000 : 0x10000 - 6000, 2);
  return out;
}
