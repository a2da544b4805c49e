// The audio code against the real mixer: SDL's disk audio driver writes everything the mixer
// plays into a file in the test's working directory, so a test can check that music really
// sounds, loops and restarts, and that a halted sound is silent. The music and sound archives
// are directories "ma" and "sa" made by each test before the engine context opens them.
#include <SDL/SDL.h>
#include <SDL/SDL_mixer.h>
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "core/engine_context.h"
#include "core/media_budget.h"
#include "core/scheduler.h"
#include "player/audio.h"
#include "player/engine_wiring.h"
#include "resources/archive.h"
#include "support/diagnostic_log.h"
#include "support/files.h"
#include "support/gzip_builder.h"
#include "support/ogg_pages.h"

namespace {

constexpr int kFixtureRate = 22050;

void putLittleEndian(std::string& out, uint32_t value, int bytes) {
  for (int i = 0; i < bytes; ++i) out.push_back(static_cast<char>((value >> (8 * i)) & 0xff));
}

// A mono 16-bit WAV file of the given samples.
std::string wavFile(const std::vector<int16_t>& samples) {
  const uint32_t dataSize = static_cast<uint32_t>(samples.size() * 2);
  std::string out = "RIFF";
  putLittleEndian(out, 36 + dataSize, 4);
  out += "WAVEfmt ";
  putLittleEndian(out, 16, 4);
  putLittleEndian(out, 1, 2);  // PCM
  putLittleEndian(out, 1, 2);  // mono
  putLittleEndian(out, kFixtureRate, 4);
  putLittleEndian(out, kFixtureRate * 2, 4);
  putLittleEndian(out, 2, 2);
  putLittleEndian(out, 16, 2);
  out += "data";
  putLittleEndian(out, dataSize, 4);
  for (int16_t s : samples) putLittleEndian(out, static_cast<uint16_t>(s), 2);
  return out;
}

// A square wave that never touches zero for toneSeconds, then silence up to totalSeconds.
std::string toneWav(double toneSeconds, double totalSeconds, int16_t amplitude = 8000) {
  std::vector<int16_t> samples(static_cast<size_t>(totalSeconds * kFixtureRate), 0);
  const size_t toneEnd = static_cast<size_t>(toneSeconds * kFixtureRate);
  for (size_t i = 0; i < toneEnd && i < samples.size(); ++i)
    samples[i] = (i / 25) % 2 ? amplitude : static_cast<int16_t>(-amplitude);
  return wavFile(samples);
}

// A 0.4 s Ogg Vorbis tone committed beside this file: a 440 Hz sine, mono at 22050 Hz,
// encoded with oggenc -q 0.
std::string oggFixture() {
  return readFile((std::filesystem::path(__FILE__).parent_path() / "data" / "tone.ogg").string());
}

// A WAV header of the given format whose data chunk claims dataSize bytes, followed by the
// samples given (perhaps far fewer).
std::string wavHeader(int channels, int rate, int bits, uint32_t dataSize,
                      const std::string& samples) {
  std::string out = "RIFF";
  putLittleEndian(out, 36 + dataSize, 4);
  out += "WAVEfmt ";
  putLittleEndian(out, 16, 4);
  putLittleEndian(out, 1, 2);
  putLittleEndian(out, channels, 2);
  putLittleEndian(out, rate, 4);
  putLittleEndian(out, rate * channels * bits / 8, 4);
  putLittleEndian(out, channels * bits / 8, 2);
  putLittleEndian(out, bits, 2);
  out += "data";
  putLittleEndian(out, dataSize, 4);
  return out + samples;
}

std::vector<std::string> linesOf(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

class AudioTest : public ::testing::Test {
 protected:
  void SetUp() override {
    writeFile("ma/loop.wav", toneWav(0.25, 0.25));
    writeFile("ma/loop.ogg", oggFixture());
    writeFile("ma/late.wav", toneWav(0.3, 1.5));
    writeFile("ma/notes.txt", "These are words, not music.\n");
    writeFile("sa/long.wav", toneWav(1.0, 1.0));
    writeFile("sa/blip.wav", toneWav(0.1, 0.1, 12000));
    writeFile("sa/notes.txt", "Not a sound either.\n");
    ASSERT_FALSE(oggFixture().empty());

    audioPath_ = (std::filesystem::current_path() / "audio.raw").string();
    setenv("SDL_AUDIODRIVER", "disk", 1);
    setenv("SDL_DISKAUDIOFILE", audioPath_.c_str(), 1);
    ASSERT_EQ(SDL_Init(SDL_INIT_AUDIO), 0) << SDL_GetError();
    ASSERT_EQ(Mix_OpenAudio(44100, AUDIO_S16LSB, 2, 4096), 0) << Mix_GetError();
    int frequency = 0;
    Uint16 format = 0;
    int channels = 0;
    Mix_QuerySpec(&frequency, &format, &channels);
    ASSERT_EQ(format, AUDIO_S16LSB);
    bytesPerSecond_ = frequency * channels * 2;
    frameBytes_ = channels * 2;
    wireEngine();
    setBuiltInOperations(taskIdle, taskIdle);
    initScheduler();
    ASSERT_NE(engineGet(EngineSlotMusicArchive), nullptr);
    ASSERT_NE(engineGet(EngineSlotSoundArchive), nullptr);
  }

  void TearDown() override {
    endAllTasks();  // the engine context's teardown stops and frees music and sound
    Mix_CloseAudio();
    SDL_Quit();
    setenv("SDL_AUDIODRIVER", "dummy", 1);
  }

  // How much the disk driver has written so far.
  size_t written() const {
    std::error_code ignored;
    const auto size = std::filesystem::file_size(audioPath_, ignored);
    return ignored ? 0 : static_cast<size_t>(size);
  }

  size_t bytesFor(double seconds) const {
    const size_t bytes = static_cast<size_t>(seconds * bytesPerSecond_);
    return bytes - bytes % frameBytes_;
  }

  // The driver mixes one 4096-frame buffer ahead of what it has written; output that starts
  // this far behind a command was certainly mixed after it.
  size_t latency() const { return bytesFor(2 * 4096.0 / 44100.0); }

  // Waits (by the audio clock, not the wall clock) until the file holds `bytes` bytes.
  void waitFor(size_t bytes) const {
    const Uint32 start = SDL_GetTicks();
    while (written() < bytes) {
      ASSERT_LT(SDL_GetTicks() - start, 20000u) << "the disk audio driver stopped writing";
      SDL_Delay(5);
    }
  }

  std::vector<int16_t> samples(size_t from, size_t to) const {
    waitFor(to);
    std::string all = readFile(audioPath_);
    std::vector<int16_t> out;
    for (size_t i = from; i + 1 < to && i + 1 < all.size(); i += 2)
      out.push_back(static_cast<int16_t>(static_cast<uint8_t>(all[i]) |
                                         (static_cast<uint8_t>(all[i + 1]) << 8)));
    return out;
  }

  // Nonzero samples in [from, from + seconds).
  int loudSamples(size_t from, double seconds) const {
    int count = 0;
    for (int16_t s : samples(from, from + bytesFor(seconds)))
      if (s != 0) ++count;
    return count;
  }

  // True when every 50 ms slice of [from, from + seconds) holds sound.
  bool soundsThroughout(size_t from, double seconds) const {
    for (double t = 0; t + 0.05 <= seconds; t += 0.05)
      if (loudSamples(from + bytesFor(t), 0.05) == 0) return false;
    return true;
  }

  // Whether the named entry of an archive can be opened now (no stream still holds it).
  static bool entryFree(int slot, const char* name) {
    auto* archive = static_cast<Archive*>(engineGet(slot));
    if (archiveOpenEntry(archive, name) != ArchiveOk) return false;
    return archiveCloseEntry(archive) == 0;
  }

  std::string audioPath_;
  int bytesPerSecond_ = 0;
  int frameBytes_ = 4;
};

class MusicFormatTest : public AudioTest, public ::testing::WithParamInterface<const char*> {};

TEST_P(MusicFormatTest, PlaysLoopsAndReleasesItsEntryWhenStopped) {
  const char* name = GetParam();
  const size_t start = written();
  playMusic(name);
  ASSERT_NE(engineGet(EngineSlotMusic), nullptr) << SDL_GetError();
  // The stream stays open while the music plays: the archive's one entry is taken.
  EXPECT_FALSE(entryFree(EngineSlotMusicArchive, "late.wav"));
  // The piece lasts at most 0.4 s; sound all through 1.2 s means it loops.
  EXPECT_TRUE(soundsThroughout(start + latency(), 1.2));

  stopMusic();
  const size_t stopped = written();
  EXPECT_EQ(engineGet(EngineSlotMusic), nullptr);
  EXPECT_TRUE(entryFree(EngineSlotMusicArchive, "late.wav"));
  EXPECT_EQ(loudSamples(stopped + latency(), 0.3), 0);
}

INSTANTIATE_TEST_SUITE_P(WavAndOgg, MusicFormatTest, ::testing::Values("loop.wav", "loop.ogg"));

TEST_F(AudioTest, TheSameMusicTwiceStartsItAgainFromTheBeginning) {
  // late.wav: 0.3 s of tone, then 1.2 s of silence.
  const size_t start = written();
  playMusic("late.wav");
  waitFor(start + bytesFor(0.6));
  const size_t again = written();
  // Without a restart the piece is inside its silence here, for at least 0.8 s more.
  playMusic("late.wav");
  EXPECT_GT(loudSamples(again + latency() / 2, 0.4), 0);
}

TEST_F(AudioTest, MusicAfterMusicFindsTheArchiveFree) {
  playMusic("loop.ogg");
  ASSERT_NE(engineGet(EngineSlotMusic), nullptr);
  playMusic("loop.wav");
  EXPECT_NE(engineGet(EngineSlotMusic), nullptr);
  playMusic("loop.ogg");
  EXPECT_NE(engineGet(EngineSlotMusic), nullptr);
  EXPECT_TRUE(soundsThroughout(written() + latency(), 0.6));
}

TEST_F(AudioTest, AMissingEntryStopsTheMusicWithoutAWord) {
  playMusic("loop.wav");
  ASSERT_NE(engineGet(EngineSlotMusic), nullptr);
  testing::internal::CaptureStdout();
  playMusic("absent.ogg");
  const size_t stopped = written();
  std::fflush(stdout);
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
  EXPECT_EQ(engineGet(EngineSlotMusic), nullptr);
  EXPECT_EQ(loudSamples(stopped + latency(), 0.4), 0);
  EXPECT_TRUE(entryFree(EngineSlotMusicArchive, "loop.wav"));
}

TEST_F(AudioTest, AnEntryThatIsNotMusicPrintsBothMessagesAndLeavesSilence) {
  playMusic("loop.wav");
  testing::internal::CaptureStdout();
  playMusic("notes.txt");
  const std::string lastError = SDL_GetError();
  const size_t stopped = written();
  std::fflush(stdout);
  const std::vector<std::string> lines = linesOf(testing::internal::GetCapturedStdout());
  ASSERT_EQ(lines.size(), 4u);
  EXPECT_EQ(lines[0], "Music is NULL : notes.txt");
  EXPECT_FALSE(lines[1].empty());
  EXPECT_EQ(lines[2], "PlayMusic error : notes.txt");
  EXPECT_EQ(lines[3], lastError);
  EXPECT_FALSE(lines[3].empty());
  EXPECT_EQ(engineGet(EngineSlotMusic), nullptr);
  EXPECT_EQ(loudSamples(stopped + latency(), 0.4), 0);
  // The failed load must not keep the entry: the next music can still be opened.
  EXPECT_TRUE(entryFree(EngineSlotMusicArchive, "notes.txt"));
  playMusic("loop.ogg");
  EXPECT_NE(engineGet(EngineSlotMusic), nullptr);
}

TEST_F(AudioTest, ASecondSoundCutsTheFirstOff) {
  const size_t start = written();
  playSound("long.wav");
  waitFor(start + bytesFor(0.2));
  const size_t second = written();
  playSound("blip.wav");
  // The blip (0.1 s) sounds; after it nothing does, though long.wav would last 0.8 s more.
  EXPECT_GT(loudSamples(second, 0.1 + 2 * 4096.0 / 44100.0), 0);
  EXPECT_EQ(loudSamples(second + bytesFor(0.1) + latency(), 0.4), 0);
  // It ended by itself, and its chunk stays loaded until the next sound command.
  const Uint32 waited = SDL_GetTicks();
  while (!soundHasFinished() && SDL_GetTicks() - waited < 5000) SDL_Delay(5);
  EXPECT_TRUE(soundHasFinished());
  EXPECT_NE(engineGet(EngineSlotSoundChunk), nullptr);
  EXPECT_EQ(Mix_Playing(1), 0);
  stopSound();
  EXPECT_EQ(engineGet(EngineSlotSoundChunk), nullptr);
}

TEST_F(AudioTest, ASoundThatCannotBeLoadedStopsTheLastOneSilently) {
  for (const char* name : {"absent.wav", "notes.txt"}) {
    SCOPED_TRACE(name);
    playSound("long.wav");
    ASSERT_NE(engineGet(EngineSlotSoundChunk), nullptr);
    testing::internal::CaptureStdout();
    playSound(name);
    const size_t stopped = written();
    std::fflush(stdout);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
    EXPECT_EQ(engineGet(EngineSlotSoundChunk), nullptr);
    EXPECT_EQ(Mix_Playing(1), 0);
    EXPECT_EQ(loudSamples(stopped + latency(), 0.2), 0);
    EXPECT_TRUE(entryFree(EngineSlotSoundArchive, "notes.txt"));
  }
}

// Under AddressSanitizer a music, chunk or stream object that is lost or freed twice on any of
// these paths fails the run; the archive checks catch an entry that stays open.
TEST_F(AudioTest, AThousandCommandsLeaveNothingBehind) {
  const char* musics[] = {"loop.wav", "loop.ogg", "absent.ogg", "notes.txt"};
  const char* sounds[] = {"blip.wav", "long.wav", "absent.wav", "notes.txt"};
  testing::internal::CaptureStdout();
  for (int i = 0; i < 1000; ++i) {
    playMusic(musics[i % 4]);
    ASSERT_EQ(engineGet(EngineSlotMusic) != nullptr, i % 4 < 2) << i;
    playSound(sounds[(i / 4) % 4]);
    ASSERT_EQ(engineGet(EngineSlotSoundChunk) != nullptr, (i / 4) % 4 < 2) << i;
    if (i % 4 >= 2) {
      ASSERT_TRUE(entryFree(EngineSlotMusicArchive, "loop.ogg")) << i;
    }
  }
  std::fflush(stdout);
  const std::vector<std::string> lines = linesOf(testing::internal::GetCapturedStdout());
  EXPECT_EQ(lines.size(), 1000u);  // 250 failed loads, four lines each
  stopMusic();
  stopSound();
  EXPECT_TRUE(entryFree(EngineSlotMusicArchive, "loop.ogg"));
  EXPECT_TRUE(entryFree(EngineSlotSoundArchive, "blip.wav"));
}

TEST_F(AudioTest, TheEngineContextTeardownReleasesWhatPlays) {
  playMusic("loop.ogg");
  playSound("long.wav");
  endAllTasks();
  EXPECT_TRUE(engineAbsent());
  EXPECT_EQ(Mix_PlayingMusic(), 0);
  EXPECT_EQ(Mix_Playing(1), 0);
  // Nothing is left for the next context: it starts with empty slots and free archives.
  initScheduler();
  EXPECT_EQ(engineGet(EngineSlotMusic), nullptr);
  EXPECT_TRUE(entryFree(EngineSlotMusicArchive, "loop.ogg"));
}

// Sound effects that would take more than a minute of output decoded, each named in the log
// of findings and refused before the mixer allocates anything for it.
class SoundBoundsTest : public AudioTest {
 protected:
  void SetUp() override {
    // 1.5 GB of 44.1 kHz stereo samples claimed by a header of a few bytes, plain and gzipped.
    const std::string claiming = wavHeader(2, 44100, 16, 1500000000u, std::string(64, '\0'));
    writeFile("sa/claims.wav", claiming);
    writeFile("sa/packed.wav", gzipBytes(claiming));
    // 1.2 MB of real 8 kHz mono 8-bit samples: 2.5 minutes, 26 MB once converted.
    writeFile("sa/slow.wav", wavHeader(1, 8000, 8, 1200000, std::string(1200000, '\x90')));
    // An Ogg whose last page claims half an hour, one whose 160 chained streams of 0.4 s really
    // last 64 s, and one that claims 50 s.
    writeFile("sa/hour.ogg", ogg_pages::claiming(oggFixture(), 30LL * 60 * kFixtureRate));
    writeFile("sa/chain.ogg", ogg_pages::chained(oggFixture(), 160));
    writeFile("sa/fifty.ogg", ogg_pages::claiming(oggFixture(), 50LL * kFixtureRate));
    AudioTest::SetUp();
  }
  void TearDown() override {
    AudioTest::TearDown();
    setMediaBudget(0);
  }
};

TEST_F(SoundBoundsTest, ASoundTooLongToHoldIsRefusedAndTold) {
  for (const char* name : {"claims.wav", "packed.wav", "slow.wav", "hour.ogg", "chain.ogg"}) {
    SCOPED_TRACE(name);
    playSound("blip.wav");
    ASSERT_NE(engineGet(EngineSlotSoundChunk), nullptr);
    int result = -1;
    std::string log = logWrittenDuring(true, [&] { result = playSound(name); });
    EXPECT_EQ(result, AudioUndecodable);
    EXPECT_EQ(engineGet(EngineSlotSoundChunk), nullptr);
    EXPECT_EQ(Mix_Playing(1), 0);
    EXPECT_EQ(mediaBytesHeld(), 0);
    EXPECT_NE(log.find("error R505: sound \"" + std::string(name) + "\" in sa is too large"),
              std::string::npos)
        << log;
    EXPECT_TRUE(entryFree(EngineSlotSoundArchive, name));
  }
}

// Fifty seconds stay within the bound; the sound is charged to the budget of decoded media
// while it is loaded, and a sound that would pass the budget is refused.
TEST_F(SoundBoundsTest, ASoundWithinTheBoundIsChargedWhileItIsLoaded) {
  for (const char* name : {"fifty.ogg", "blip.wav"}) {
    SCOPED_TRACE(name);
    EXPECT_EQ(playSound(name), AudioPlayed);
    auto* chunk = static_cast<Mix_Chunk*>(engineGet(EngineSlotSoundChunk));
    ASSERT_NE(chunk, nullptr);
    EXPECT_LE(chunk->alen, kSoundBytes);
    EXPECT_EQ(mediaBytesHeld(), chunk->alen);
  }
  stopSound();
  EXPECT_EQ(mediaBytesHeld(), 0);

  setMediaBudget(1000);
  std::string log =
      logWrittenDuring(true, [] { EXPECT_EQ(playSound("blip.wav"), AudioUndecodable); });
  EXPECT_EQ(engineGet(EngineSlotSoundChunk), nullptr);
  EXPECT_NE(log.find("error R506: sound \"blip.wav\" in sa is not loaded"), std::string::npos)
      << log;
}

}  // namespace
