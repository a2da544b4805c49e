// Known answers of the sound header reader: what the mixer would hold for WAV and Ogg Vorbis
// files written out here, in the mixer's 44.1 kHz stereo 16-bit output.
#include "player/sound_header.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <string>

#include "support/files.h"
#include "support/ogg_pages.h"

namespace {

// One second of sound in this output is 44100 * 2 * 2 = 176400 bytes; the expected sizes below for
// converted files are worked out from that figure.
constexpr SoundOutput kOutput = {44100, 2, 2};

// Writes the lowest byte first whatever the host's byte order, as RIFF fields need: 4000 (0xFA0)
// in 4 bytes becomes A0 0F 00 00. More than 4 bytes would shift a 32-bit value by its full width,
// which is undefined.
void putLittle(std::string& out, uint32_t value, int bytes) {
  for (int i = 0; i < bytes; ++i) out.push_back(static_cast<char>(value >> (8 * i) & 0xff));
}

// The size field counts the body without its padding, while an odd body is still followed by one
// zero byte. "abc" is stored with size 3 but takes 4 bytes, so the LIST case also checks that the
// reader steps over the padding.
std::string chunk(const std::string& id, const std::string& body) {
  std::string out = id;
  putLittle(out, static_cast<uint32_t>(body.size()), 4);
  return out + body + (body.size() % 2 ? std::string(1, '\0') : "");
}

// The order and widths of these fields are fixed by the WAV format. The byte rate and block size
// are derived from the other arguments: 2 channels of 16 bits at 44100 Hz give 176400 and 4.
std::string formatChunk(int tag, int channels, int rate, int bits) {
  std::string body;
  putLittle(body, static_cast<uint32_t>(tag), 2);
  putLittle(body, static_cast<uint32_t>(channels), 2);
  putLittle(body, static_cast<uint32_t>(rate), 4);
  putLittle(body, static_cast<uint32_t>(rate * channels * bits / 8), 4);
  putLittle(body, static_cast<uint32_t>(channels * bits / 8), 2);
  putLittle(body, static_cast<uint32_t>(bits), 2);
  return chunk("fmt ", body);
}

// A data chunk header claiming length bytes, without them.
std::string dataClaiming(uint32_t length) {
  std::string out = "data";
  // The claim is independent of what follows, so a case can announce 4 GB without building it.
  putLittle(out, length, 4);
  return out;
}

// The size covers the "WAVE" mark, hence the 4 added, but not "RIFF" or the size field itself.
std::string riff(const std::string& chunks) {
  std::string out = "RIFF";
  putLittle(out, static_cast<uint32_t>(chunks.size() + 4), 4);
  return out + "WAVE" + chunks;
}

// The path is built from this source file's name as compiled, so the data folder must still be
// there when the test runs.
std::string toneOgg() {
  return readFile((std::filesystem::path(__FILE__).parent_path() / "data" / "tone.ogg").string());
}

// The byte count is compared only when the result is SoundHeaderRead; in the other rows its 0 is a
// filler.
struct Case {
  const char* what;
  std::string file;
  int result;
  long long bytes;
};

TEST(SoundHeader, TellsWhatTheMixerWouldHold) {
  const std::string ogg = toneOgg();
  ASSERT_FALSE(ogg.empty());
  const Case cases[] = {
      {"PCM already in the output format", riff(formatChunk(1, 2, 44100, 16) + dataClaiming(4000)),
       SoundHeaderRead, 4000},
      {"other chunks first",
       riff(chunk("LIST", "abc") + formatChunk(1, 2, 44100, 16) + chunk("fact", "1234") +
            dataClaiming(4000)),
       SoundHeaderRead, 4000},
      // One second of 8 kHz mono 8-bit samples becomes a second of output.
      {"converted up", riff(formatChunk(1, 1, 8000, 8) + dataClaiming(8000)), SoundHeaderRead,
       176400},
      // 4-bit ADPCM: 2 samples a byte, each decoded to 16 bits.
      {"ADPCM", riff(formatChunk(0x11, 1, 44100, 4) + dataClaiming(44100)), SoundHeaderRead,
       352800},
      {"the largest claim", riff(formatChunk(1, 2, 44100, 16) + dataClaiming(0xFFFFFFFFu)),
       SoundHeaderRead, 0xFFFFFFFFLL},
      {"a chunk longer than the walk",
       riff(formatChunk(1, 2, 44100, 16) + chunk("junk", std::string(1 << 20, 'j')) +
            dataClaiming(4)),
       SoundHeaderRead, kSoundBeyondScan},
      {"a chunk that claims more than the file holds",
       riff(formatChunk(1, 2, 44100, 16) + "junk" + std::string("\xff\xff\xff\x7f", 4)),
       SoundHeaderUnknown, 0},
      {"no data chunk", riff(formatChunk(1, 2, 44100, 16)), SoundHeaderUnknown, 0},
      {"data before its format", riff(dataClaiming(4) + "abcd"), SoundHeaderUnknown, 0},
      {"no channels", riff(formatChunk(1, 0, 44100, 16) + dataClaiming(4)), SoundHeaderUnknown, 0},
      // 8820 samples of 22050 Hz mono: 0.4 s of output.
      {"Ogg Vorbis", ogg, SoundHeaderRead, 70560},
      {"Ogg claiming 50 s", ogg_pages::claiming(ogg, 50LL * 22050), SoundHeaderRead, 8820000},
      {"three chained streams", ogg_pages::chained(ogg, 3), SoundHeaderRead, 3 * 70560},
      {"bytes between pages", ogg + "garbage" + ogg_pages::chained(ogg, 2).substr(ogg.size()),
       SoundHeaderRead, 2 * 70560},
      {"Ogg that is no Vorbis", "OggS" + std::string(60, '\0'), SoundHeaderUnknown, 0},
      {"another format", "fLaC and more", SoundHeaderUnknown, 0},
      {"nothing", "", SoundHeaderUnknown, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Two bytes in front make the sound start at offset 2, so a reader that assumed offset 0 would
    // fail. The stream reads this string in place, so the string must outlive it.
    const std::string file = "xx" + c.file;
    SDL_RWops* stream = SDL_RWFromConstMem(file.data(), static_cast<int>(file.size()));
    ASSERT_NE(stream, nullptr);
    ASSERT_EQ(SDL_RWseek(stream, 2, RW_SEEK_SET), 2);
    long long bytes = 0;
    // The limit equals the length of the "junk" body above, which puts the data chunk after it out
    // of reach.
    EXPECT_EQ(readSoundSize(stream, kOutput, 1 << 20, &bytes), c.result);
    if (c.result == SoundHeaderRead) {
      EXPECT_EQ(bytes, c.bytes);
    }
    // The reader must put the stream back where it found it, also when it recognises nothing.
    EXPECT_EQ(SDL_RWtell(stream), 2);
    SDL_RWclose(stream);
  }
}

// The walk stops at the scan limit: many pages, each claiming nothing, are not read to the end.
TEST(SoundHeader, AWalkPastItsLimitCountsAsTooLong) {
  const std::string ogg = ogg_pages::chained(toneOgg(), 40);
  SDL_RWops* stream = SDL_RWFromConstMem(ogg.data(), static_cast<int>(ogg.size()));
  ASSERT_NE(stream, nullptr);
  long long bytes = 0;
  // Half the file as limit ends the walk early, which still counts as a successful read.
  EXPECT_EQ(readSoundSize(stream, kOutput, static_cast<long long>(ogg.size()) / 2, &bytes),
            SoundHeaderRead);
  EXPECT_EQ(bytes, kSoundBeyondScan);
  // The same stream is read again without a seek, relying on the position being restored. The
  // limit now exceeds the file, so all 40 streams are added up.
  EXPECT_EQ(readSoundSize(stream, kOutput, static_cast<long long>(ogg.size()) + 1, &bytes),
            SoundHeaderRead);
  EXPECT_EQ(bytes, 40 * 70560);
  SDL_RWclose(stream);
}

}  // namespace
