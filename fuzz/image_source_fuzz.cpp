// Feeds arbitrary bytes to the image source loader as an entry of the image archive "ga",
// which is an archive in memory holding the input beside small pictures under the names the
// demo's animations use. The loader first tries the bytes as a picture and then reads them as
// an animation document; an animation is then played on a clock driven by hand, each frame
// change at its due time, and paused and resumed. The engine context is made once, with the
// dummy video driver and a 640x480 software screen but no layer manager, and its image
// archive is replaced by the archive of each input. The budget of decoded media is set to
// 64 KiB, so that a picture larger than 128 x 128 pixels, or many smaller ones, meets it, and
// every picture the source held must be refunded once it is destroyed.
// Inputs that begin with a GIF signature are left out: SDL_image 1.2's GIF reader reads on at
// the end of a damaged file in ways the engine's check of the block structure does not all
// foresee, which would take every run (damaged PNGs are refused before the decoder sees
// them, and are fuzzed).
#include <SDL/SDL.h>
#include <libxml/xmlerror.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "core/engine_clock.h"
#include "core/engine_context.h"
#include "core/engine_random.h"
#include "core/media_budget.h"
#include "core/scheduler.h"
#include "memory_archive.h"
#include "play/png_writer.h"
#include "presentation/image_source.h"
#include "resources/archive.h"

namespace {

constexpr char kInputName[] = "anim.xml";
constexpr int kFrameChanges = 40;

std::vector<memory_archive::Document> documents;

void ignoreXmlError(void*, const char*, ...) {}

void check(bool condition) {
  if (!condition) std::abort();
}

// The archives come from each input, never from the working folder, and the loader needs no
// layer manager.
const EngineServices services = {
    nullptr,
    0,
    [](const char*) -> Archive* { return nullptr; },
    archiveDestroy,
    []() -> LayerManager* { return nullptr; },
    [](LayerManager*) {},
    [](LayerManager*) -> SDL_Surface* { return nullptr; },
    [] {},
    [](LayerManager*, SDL_Rect*) { return false; },
    nullptr,
    nullptr,
    nullptr,
};

// The engine context goes at exit; SDL stays up, since sdl12-compat lets go of the screen
// surface in SDL_Quit without freeing it, which the leak check would count against us.
void finish() { endAllTasks(); }

std::string picture(int width, int height, uint8_t shade, bool keyed) {
  const PngColour key = {255, 0, 255};
  return encodePng(
      width, height,
      [&](int x, int y) {
        return (x + y) % 2 && keyed ? key : PngColour{shade, 40, 90};
      },
      keyed ? &key : nullptr);
}

// The source shows a frame of its own, or its one still picture.
void checkShown(const ImageSource* source) {
  if (source->kind == 1) {
    check(imageSurface(source) != nullptr);
    return;
  }
  check(source->kind == 0 && source->frameCount > 0);
  check(source->currentFrame >= 0 && source->currentFrame < source->frameCount);
  check(imageSurface(source) == source->frames[source->currentFrame].surface);
  frameOffsetX(source);
  frameOffsetY(source);
}

void play(ImageSource* source) {
  for (int i = 0; i < kFrameChanges && source->dueTime != kNeverTicks; ++i) {
    setFakeTicks(source->dueTime);
    advanceImageSource(source);
    checkShown(source);
    if (i == kFrameChanges / 2) {
      check(pauseImageSource(source) == 0);
      advanceFakeTicks(500);
      check(advanceImageSource(source) == 1);
      check(resumeImageSource(source) == 0);
    }
  }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  setenv("SDL_VIDEODRIVER", "dummy", 1);
  xmlSetGenericErrorFunc(nullptr, ignoreXmlError);
  if (SDL_Init(SDL_INIT_VIDEO) != 0) std::abort();
  if (!SDL_SetVideoMode(640, 480, 0, SDL_SWSURFACE)) std::abort();
  setEngineServices(&services);
  initScheduler();
  if (engineAbsent()) std::abort();
  std::atexit(finish);
  documents = {
      {"mio_open.png", picture(6, 8, 10, false)},    {"mio_closed.png", picture(6, 8, 60, true)},
      {"ren_normal.png", picture(5, 7, 110, false)}, {"ren_closed.png", picture(5, 7, 160, true)},
      {"ren_smile.png", picture(1, 1, 200, false)},  {"firefly1.png", picture(3, 3, 20, true)},
      {"firefly2.png", picture(3, 3, 70, true)},     {"firefly3.png", picture(3, 3, 120, true)},
      {"firefly4.png", picture(3, 3, 170, true)},
  };
  useFakeClock(1000);
  setMediaBudget(64 << 10);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size >= 4 && std::memcmp(data, "GIF8", 4) == 0) return 0;
  Archive* archive = memory_archive::open(documents, kInputName, data, size);
  if (!archive) return 0;
  engineSet(archive, EngineSlotImageArchive);
  seedEngineRandom(5);
  setFakeTicks(1000);
  ImageSource* source = loadImageSource(kInputName);
  if (source) {
    checkShown(source);
    play(source);
    destroyImageSource(source);
  }
  check(mediaBytesHeld() == 0);
  engineSet(nullptr, EngineSlotImageArchive);
  archiveDestroy(archive);
  return 0;
}
