// What the readers cost when a file claims more than it holds, each beside a reference
// measured in the same run. Every case is timed in-process and run once more in a child
// process, whose peak resident memory (getrusage of the child) is printed as peak_MiB beside
// idle_MiB, the peak of a child that loads nothing, forked just before it:
// - an animation document in a gzip member whose trailer claims 2 GiB (and one that claims
//   60 MiB) over 2 GiB of real blanks, read through loadImageSource (a failed picture, then a
//   document), beside the same document with its true trailer;
// - animations of 64 frames over one 8192 x 8192 picture, over one 4096 x 4096 picture, and
//   over 64 distinct 1024 x 1024 pictures;
// - a still picture that claims 60000 x 60000, beside one of 8192 x 8192, the largest allowed;
// - eight layers showing one 8192 x 8192 picture in one frame, beside one layer showing it;
// - a sound effect whose gzipped WAV holds 1.4 GiB of samples, an Ogg Vorbis whose last page
//   claims 30 minutes and one of 4,500 chained streams that lasts 30 minutes, beside an Ogg of
//   40 s and a WAV of one second.
#include <SDL/SDL.h>
#include <SDL/SDL_mixer.h>
#include <benchmark/benchmark.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <zlib.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>

#include "core/engine_context.h"
#include "core/scheduler.h"
#include "player/audio.h"
#include "presentation/image_source.h"
#include "presentation/layer_manager.h"
#include "resources/archive.h"
#include "resources/game_archive.h"
#include "support/files.h"
#include "support/ogg_pages.h"
#include "support/solid_png.h"

namespace {

constexpr long long kBlanks = 2LL << 30;
const char kDocument[] = "<ImageTransition><Frame id='a'><wait>1</wait></Frame></ImageTransition>";

void putLittle32(std::string& out, uint32_t value) {
  for (int i = 0; i < 4; ++i) out.push_back(static_cast<char>(value >> (8 * i)));
}

// A gzip member of head followed by blanks bytes of fill, whose trailer claims claimed bytes.
// The deflate data of one MiB of fill is made once and repeated, as solidPngOfAnySize does.
std::string gzipWithFill(const std::string& head, char fill, long long blanks, uint32_t claimed) {
  const std::string band(1 << 20, fill);
  std::string member("\x1f\x8b\x08\x00\x00\x00\x00\x00\x00\x03", 10);
  member += solid_png::deflateBand(head, 1);
  uLong crc = crc32(0, reinterpret_cast<const Bytef*>(head.data()), head.size());
  std::string packedBand = solid_png::deflateBand(band, 1);
  uLong bandCrc = crc32(0, reinterpret_cast<const Bytef*>(band.data()), band.size());
  for (long long i = 0; i < blanks / static_cast<long long>(band.size()); ++i) {
    member += packedBand;
    crc = crc32_combine(crc, bandCrc, static_cast<z_off_t>(band.size()));
  }
  member += std::string("\x03\x00", 2);
  putLittle32(member, static_cast<uint32_t>(crc));
  putLittle32(member, claimed);
  return member;
}

std::string gzipWithBlanks(long long blanks, uint32_t claimed) {
  return gzipWithFill(kDocument, ' ', blanks, claimed);
}

// A 44.1 kHz stereo 16-bit WAV header whose data chunk holds dataSize bytes.
std::string wavHeader(uint32_t dataSize) {
  std::string out = "RIFF";
  putLittle32(out, 36 + dataSize);
  out += "WAVEfmt ";
  putLittle32(out, 16);
  out += std::string("\x01\x00\x02\x00", 4);
  putLittle32(out, 44100);
  putLittle32(out, 44100 * 4);
  out += std::string("\x04\x00\x10\x00", 4);
  out += "data";
  putLittle32(out, dataSize);
  return out;
}

// The committed Ogg Vorbis tone of the audio tests: 0.4 s, mono, 22050 Hz.
std::string toneOgg() {
  return readFile(
      (std::filesystem::path(__FILE__).parent_path() / "../tests/player/data/tone.ogg").string());
}

std::string animationOf(const std::function<std::string(int)>& pictureName) {
  std::string document = "<ImageTransition>";
  for (int i = 0; i < 64; ++i) {
    document += "<Frame id='f" + std::to_string(i) + "'><image>" + pictureName(i) +
                "</image><wait>10</wait><next>f" + std::to_string((i + 1) % 64) + "</next></Frame>";
  }
  return document + "</ImageTransition>";
}

// One engine for every case: the dummy display and an engine context over a "ga" directory in
// a temporary working directory.
bool engineReady() {
  static bool ready = [] {
    setenv("SDL_VIDEODRIVER", "dummy", 0);
    setenv("SDL_AUDIODRIVER", "dummy", 0);
    if (SDL_Init(SDL_INIT_VIDEO | SDL_INIT_AUDIO) != 0) return false;
    if (!SDL_SetVideoMode(kScreenWidth, kScreenHeight, 0, 0)) return false;
    if (Mix_OpenAudio(44100, AUDIO_S16LSB, 2, 4096) != 0) return false;
    char pattern[] = "/tmp/tirnel-bench-XXXXXX";
    if (!mkdtemp(pattern) || chdir(pattern) != 0) return false;
    writeFile("ga/forged-2g.xml", gzipWithBlanks(kBlanks, 0x7FFFFFFFu));
    writeFile("ga/forged-60m.xml", gzipWithBlanks(kBlanks, 60u << 20));
    writeFile("ga/honest.xml", gzipWithBlanks(0, sizeof kDocument - 1));
    writeFile("ga/p8192.png", solidPngOfAnySize(8192, 8192, {30, 60, 90}));
    writeFile("ga/p4096.png", solidPngOfAnySize(4096, 4096, {30, 60, 90}));
    writeFile("ga/p60000.png", solidPngOfAnySize(60000, 60000, {30, 60, 90}));
    for (int i = 0; i < 64; ++i) {
      writeFile("ga/d" + std::to_string(i) + ".png",
                solidPngOfAnySize(1024, 1024, {static_cast<uint8_t>(i), 60, 90}));
    }
    constexpr long long kSamples = 1430LL << 20;
    writeFile("sa/claims.wav", gzipWithFill(wavHeader(static_cast<uint32_t>(kSamples)), '\0',
                                            kSamples, static_cast<uint32_t>(kSamples + 44)));
    writeFile("sa/claims30min.ogg", ogg_pages::claiming(toneOgg(), 30LL * 60 * 22050));
    writeFile("sa/chain30min.ogg", ogg_pages::chained(toneOgg(), 30 * 60 * 10 / 4));
    writeFile("sa/chain40s.ogg", ogg_pages::chained(toneOgg(), 100));
    writeFile("sa/second.wav", wavHeader(44100 * 4) + std::string(44100 * 4, '\x10'));
    writeFile("ga/one8192.xml", animationOf([](int) { return "p8192.png"; }));
    writeFile("ga/one4096.xml", animationOf([](int) { return "p4096.png"; }));
    writeFile("ga/distinct1024.xml",
              animationOf([](int i) { return "d" + std::to_string(i) + ".png"; }));
    setEngineServices(pictureServices());
    initScheduler();
    return engineGet(EngineSlotImageArchive) != nullptr;
  }();
  return ready;
}

// The peak resident memory, in MiB, of a child that runs the work once.
double childPeakMiB(const std::function<void()>& work) {
  pid_t child = fork();
  if (child == 0) {
    work();
    _exit(0);
  }
  int status = 0;
  struct rusage usage {};
  if (child < 0 || wait4(child, &status, 0, &usage) != child) return -1;
  return static_cast<double>(usage.ru_maxrss) / 1024.0;
}

// Loads the source of that name (what a layer does), and frees it; true when there was one.
bool loadOnce(const char* name) {
  ImageSource* source = loadImageSource(name);
  destroyImageSource(source);
  return source != nullptr;
}

void runLoad(benchmark::State& state, const char* name) {
  if (!engineReady()) return state.SkipWithError("no engine");
  bool loaded = false;
  for (auto _ : state) loaded = loadOnce(name);
  state.counters["loaded"] = loaded ? 1 : 0;
  state.counters["idle_MiB"] = childPeakMiB([] {});
  state.counters["peak_MiB"] = childPeakMiB([name] { loadOnce(name); });
}

// Eight layers given the same picture in one frame (what a command block does), then emptied.
bool showOnLayers(int count, const char* name) {
  auto* manager = static_cast<LayerManager*>(engineGet(EngineSlotLayerManager));
  static Layer* layers[8] = {};
  bool shown = false;
  for (int i = 0; i < count; ++i) {
    if (!layers[i]) layers[i] = createLayer(manager, false, false, 0, 0, 640, 480, 10 + i);
    shown = setLayerImage(manager, layers[i], name) == 1 || shown;
  }
  composeFrame(manager);
  for (int i = 0; i < count; ++i) setLayerImage(manager, layers[i], "");
  composeFrame(manager);
  return shown;
}

void runLayers(benchmark::State& state, int count) {
  if (!engineReady()) return state.SkipWithError("no engine");
  bool shown = false;
  for (auto _ : state) shown = showOnLayers(count, "p8192.png");
  state.counters["shown"] = shown ? 1 : 0;
  state.counters["idle_MiB"] = childPeakMiB([] {});
  state.counters["peak_MiB"] = childPeakMiB([count] { showOnLayers(count, "p8192.png"); });
}

void BM_EightLayersOf8192(benchmark::State& state) { runLayers(state, 8); }
BENCHMARK(BM_EightLayersOf8192)->Unit(benchmark::kMillisecond)->Iterations(1);

void BM_OneLayerOf8192Reference(benchmark::State& state) { runLayers(state, 1); }
BENCHMARK(BM_OneLayerOf8192Reference)->Unit(benchmark::kMillisecond)->Iterations(2);

// Loads the sound (what the "sound" command does) and frees it; true when it loaded.
bool soundOnce(const char* name) {
  bool played = playSound(name) == AudioPlayed;
  stopSound();
  return played;
}

void runSound(benchmark::State& state, const char* name) {
  if (!engineReady()) return state.SkipWithError("no engine");
  bool played = false;
  for (auto _ : state) played = soundOnce(name);
  state.counters["played"] = played ? 1 : 0;
  state.counters["idle_MiB"] = childPeakMiB([] {});
  state.counters["peak_MiB"] = childPeakMiB([name] { soundOnce(name); });
}

void BM_SoundWavOf1430MiB(benchmark::State& state) { runSound(state, "claims.wav"); }
BENCHMARK(BM_SoundWavOf1430MiB)->Unit(benchmark::kMillisecond)->Iterations(1);

void BM_SoundOggClaiming30Minutes(benchmark::State& state) { runSound(state, "claims30min.ogg"); }
BENCHMARK(BM_SoundOggClaiming30Minutes)->Unit(benchmark::kMillisecond)->Iterations(2);

void BM_SoundOggOf30Minutes(benchmark::State& state) { runSound(state, "chain30min.ogg"); }
BENCHMARK(BM_SoundOggOf30Minutes)->Unit(benchmark::kMillisecond)->Iterations(1);

void BM_SoundOggOf40Seconds(benchmark::State& state) { runSound(state, "chain40s.ogg"); }
BENCHMARK(BM_SoundOggOf40Seconds)->Unit(benchmark::kMillisecond)->Iterations(2);

void BM_SoundWavOfOneSecondReference(benchmark::State& state) { runSound(state, "second.wav"); }
BENCHMARK(BM_SoundWavOfOneSecondReference)->Unit(benchmark::kMillisecond);

void BM_ForgedTrailer2GiB(benchmark::State& state) { runLoad(state, "forged-2g.xml"); }
BENCHMARK(BM_ForgedTrailer2GiB)->Unit(benchmark::kMillisecond);

void BM_ForgedTrailer60MiB(benchmark::State& state) { runLoad(state, "forged-60m.xml"); }
BENCHMARK(BM_ForgedTrailer60MiB)->Unit(benchmark::kMillisecond);

void BM_HonestTrailerReference(benchmark::State& state) { runLoad(state, "honest.xml"); }
BENCHMARK(BM_HonestTrailerReference)->Unit(benchmark::kMillisecond);

void BM_Animation64FramesOf8192(benchmark::State& state) { runLoad(state, "one8192.xml"); }
BENCHMARK(BM_Animation64FramesOf8192)->Unit(benchmark::kMillisecond);

void BM_Animation64FramesOf4096(benchmark::State& state) { runLoad(state, "one4096.xml"); }
BENCHMARK(BM_Animation64FramesOf4096)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_Animation64Distinct1024(benchmark::State& state) { runLoad(state, "distinct1024.xml"); }
BENCHMARK(BM_Animation64Distinct1024)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_StillClaiming60000(benchmark::State& state) { runLoad(state, "p60000.png"); }
BENCHMARK(BM_StillClaiming60000)->Unit(benchmark::kMillisecond);

void BM_Still8192Reference(benchmark::State& state) { runLoad(state, "p8192.png"); }
BENCHMARK(BM_Still8192Reference)->Unit(benchmark::kMillisecond)->Iterations(2);

}  // namespace
