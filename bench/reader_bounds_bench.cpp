// What the readers cost when a file claims more than it holds, each beside a reference
// measured in the same run. Every case is timed in-process and run once more in a child
// process, whose peak resident memory (getrusage of the child) is printed as peak_MiB beside
// idle_MiB, the peak of a child that loads nothing, forked just before it:
// - an animation document in a gzip member whose trailer claims 2 GiB (and one that claims
//   60 MiB) over 2 GiB of real blanks, read through loadImageSource (a failed picture, then a
//   document), beside the same document with its true trailer;
// - animations of 64 frames over one 8192 x 8192 picture, over one 4096 x 4096 picture, and
//   over 64 distinct 1024 x 1024 pictures;
// - a still picture that claims 60000 x 60000, beside one of 8192 x 8192, the largest allowed.
#include <SDL/SDL.h>
#include <benchmark/benchmark.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <zlib.h>

#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>

#include "core/engine_context.h"
#include "core/scheduler.h"
#include "presentation/image_source.h"
#include "presentation/layer_manager.h"
#include "resources/archive.h"
#include "resources/game_archive.h"
#include "support/files.h"
#include "support/solid_png.h"

namespace {

constexpr long long kBlanks = 2LL << 30;
const char kDocument[] = "<ImageTransition><Frame id='a'><wait>1</wait></Frame></ImageTransition>";

void putLittle32(std::string& out, uint32_t value) {
  for (int i = 0; i < 4; ++i) out.push_back(static_cast<char>(value >> (8 * i)));
}

// A gzip member of the document followed by blanks spaces, whose trailer claims claimed bytes.
// The deflate data of one MiB of spaces is made once and repeated, as solidPngOfAnySize does.
std::string gzipWithBlanks(long long blanks, uint32_t claimed) {
  const std::string band(1 << 20, ' ');
  std::string member("\x1f\x8b\x08\x00\x00\x00\x00\x00\x00\x03", 10);
  member += solid_png::deflateBand(kDocument, 1);
  uLong crc = crc32(0, reinterpret_cast<const Bytef*>(kDocument), sizeof kDocument - 1);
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
    if (SDL_Init(SDL_INIT_VIDEO) != 0) return false;
    if (!SDL_SetVideoMode(kScreenWidth, kScreenHeight, 0, 0)) return false;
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
    writeFile("ga/one8192.xml", animationOf([](int) { return "p8192.png"; }));
    writeFile("ga/one4096.xml", animationOf([](int) { return "p4096.png"; }));
    writeFile("ga/distinct1024.xml",
              animationOf([](int i) { return "d" + std::to_string(i) + ".png"; }));
    static const EngineServices services = {
        openGameArchive, archiveDestroy, createLayerManager, destroyLayerManager,
        screenSurface,   [] {},          takeChangedArea,    nullptr,
    };
    setEngineServices(&services);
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
