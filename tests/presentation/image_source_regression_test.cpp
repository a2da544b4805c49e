// Inputs the image source fuzz target found, each a damaged picture that SDL_image 1.2 cannot
// leave: loading it must give no picture (or a picture) in bounded work, reading past the end
// of the entry only a few times, and must not crash: such pictures are refused before
// SDL_image's reader sees them.
#include <gtest/gtest.h>

#include <new>
#include <string>

#include "core/engine_context.h"
#include "presentation/image_source.h"
#include "presentation_fixture.h"
#include "resources/archive.h"

namespace {

// An archive over another that counts the reads which found the entry already at its end.
struct CountingArchive {
  Archive archive;
  Archive* inner;
  int readsAtEnd;
};

CountingArchive* countingOf(Archive* a) { return static_cast<CountingArchive*>(a->state); }
Archive* innerOf(Archive* a) { return countingOf(a)->inner; }

const ArchiveOps kCountingOps = {
    [](Archive* a, const char* name) { return archiveOpenEntry(innerOf(a), name); },
    [](Archive* a, int index) { return archiveOpenEntryAt(innerOf(a), index); },
    [](Archive* a, const char* name) { return archiveFindEntry(innerOf(a), name); },
    [](Archive* a) { return archiveEntryCount(innerOf(a)); },
    [](Archive* a) {
      archiveDestroy(innerOf(a));
      delete countingOf(a);
    },
    [](Archive* a) {
      int c = archiveGetChar(innerOf(a));
      if (c == -1) ++countingOf(a)->readsAtEnd;
      return c;
    },
    [](Archive* a, void* buffer, int size, int count) {
      int got = archiveRead(innerOf(a), buffer, size, count);
      if (got == 0 && size > 0 && count > 0) ++countingOf(a)->readsAtEnd;
      return got;
    },
    [](Archive* a, int offset, int origin) { return archiveSeek(innerOf(a), offset, origin); },
    [](Archive* a) { return archiveEntrySize(innerOf(a)); },
    [](Archive* a) { return archiveTell(innerOf(a)); },
    [](Archive* a) { return archiveAtEnd(innerOf(a)); },
    [](Archive* a) { return archiveCloseEntry(innerOf(a)); },
};

class ImageSourceRegression : public EngineTest {
 protected:
  // Loads the bytes as "ga/anim.xml", as the fuzz target names its input, and answers how
  // often the picture's reader read at the end of the entry.
  int readsAtEndLoading(const std::string& bytes) {
    writeFile("ga/anim.xml", bytes);
    start();
    auto* counting = new (std::nothrow) CountingArchive{
        {nullptr, &kCountingOps}, static_cast<Archive*>(engineGet(EngineSlotImageArchive)), 0};
    if (!counting) return -1;
    counting->archive.state = counting;
    // The context destroys the archive in its slot, and with it the one beneath.
    engineSet(&counting->archive, EngineSlotImageArchive);
    destroyImageSource(loadImageSource("anim.xml"));
    return counting->readsAtEnd;
  }
};

constexpr int kFewReadsAtEnd = 64;

// A GIF whose extension block runs past the end: SDL_image's extension reader loops until it
// reads an empty block, but a failed read is not an empty block, so it never returns.
const char kGifExtensionPastTheEnd[] =
    "\x47\x49\x46\x38\x37\x61\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00"
    "\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\xee\x01\xe0\x00\x01\x00\xb8"
    "\x30\x60\xe8\xe0\x77\x0c\xfc\x7f\x00\x00\x00\x21\x00\x78\x20";

// A GIF whose first image descriptor gives 0 x 0 pixels: SDL_image writes the first decoded
// pixel into the surface it made for no pixels, through a null pointer.
const char kGifOfNoPixels[] =
    "\x47\x49\x46\x38\x37\x61\x3c\x3f\x78\x6d\x6c\x20\x76\x65\x72\x73\x69\x6f\x6e\x3d\x22\x31"
    "\xec\x06\x76\x32\x2e\x30\x22\x20\x65\x69\x6e\x67\x3d\xff\xff\x6c\x6f\x7f\x69\x6e\x67\x20"
    "\x64\x6f\x74\x73\x20\x64\x72\x69\x2c\x66\x74\x20\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00"
    "\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00"
    "\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x47\x49\x46\x38\x39"
    "\x61\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x1f\x1f\x1f\x1f\x1f"
    "\x1f\x1f\x1f\x1f\x1f\x1f\x1f\x1f\x1f\x1f\x1f\x1f\x1f\x1f\x1f\x1f\x1f\x1f\x1f\x1f\x1f\x00"
    "\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x65\x72\x2c\x20\x6d\x6f\x73\x74\x6f\x30"
    "\x74\x62\x66\x20\x79\x3d\x69\x65\x73\x30";

// A PNG with a chunk, soon after its palette, that claims some 1.5 GB: SDL_image's read
// callback drops the error of every short read, so libpng goes on skipping the claimed bytes
// past the end, checksumming whatever its buffer holds, for seconds.
const char kPngChunkPastTheEnd[] =
    "\x89\x50\x4e\x47\x0d\x0a\x1a\x0a\x00\x00\x00\x0d\x49\x48\x44\x52\x00\x00\x02\x80\x00\x00"
    "\x01\x2c\x08\x03\x00\x00\x00\x64\x25\xf2\x19\x00\x00\x00\x0c\x50\x4c\x54\x45\xff\x00\xff"
    "\x46\x60\x1e\xb4\xe6\x46\xfa\xff\xbe\x37\x2b\x5d\x40\x00\x00\x00\x01\x74\x5a\x5a\x5a\x5a"
    "\x5a\x5a\x5a\x5a\x5a\x5a\x5a\x5a\x5a\x5a\x5a\x5a\x5a\x5a\x5a\x5a\x5a\x5a\x5a\x5a\x5a\x5a"
    "\x5a\x5a\x5a\x5a\x5a\x5a\x5a\x5a\x5a\x5a\x5a\x5a\x5a\x5a\x5a\x5a\x5a\x5a\x5a\x5a\x5a\x5a"
    "\x5a\x5a\x5a\x5a\x52\x4e\x53\x00\x40\xe6\xd8\x66\x00\x00\x04\x41\x49\x44\x41\x54\x78\xda"
    "\xed\xdd\x81\x4e\xdb\x30\x14\x05\xd0\xbc\xfc\xff\x3f\x7b\x02\x01\x6d\x59\x10\x6a\x5c\xfc"
    "\x5e\xec\x73\x84\xc6\xa6\x21\x48\x97\x9b\xeb\xb8\x89\xb3\x6d\x03\x00\x00\x00\x00\x00\x00"
    "\x00\x00\x00\x72\x45\x81\xef\xc0\xea\xe1\x6b\x02\x48\x6e\xf7\x75\x44\x70\xf7\x4f\xc9\xf9"
    "\xfc\x45\x77\x8d\x69\x40\xce\xe6\x26\x6e\xf5\xd7\x04\x66\x31\xc0\x50\x83\xbc\xd4\x7e\x22"
    "\x7f\x21\x81\x7c\x0d\x82\x9d\x43\x61\x3c\xfb\xc5\x2f\x79\xf3\x87\x39\x66\x21\x5b\xb4\xad"
    "\x6f\x0e\xf2\xf4\x24\x24\x8c\xc0\xdc\x9a\xaf\x75\x77\xe0\x7e\x26\xf6\xf7\x7f\x60\xd5\xf4"
    "\xb5\xed\x15\x83\x61\x01\x56\x07\x00\x30\x61\x00\x00\x18\x7c\x1b\x82\x7b\x92\xe0\x4a\x08"
    "\xe7\x27\x20\x5b\x77\xfe\x04\x90\x93\x09\x6c\x47\xbf\x1d\x31\x04\xbf\x62\xea\xc3\x2c\x89";

TEST_F(ImageSourceRegression, GifExtensionPastTheEndEnds) {
  EXPECT_LE(
      readsAtEndLoading(std::string(kGifExtensionPastTheEnd, sizeof kGifExtensionPastTheEnd - 1)),
      kFewReadsAtEnd);
}

TEST_F(ImageSourceRegression, GifOfNoPixelsIsRefused) {
  EXPECT_LE(readsAtEndLoading(std::string(kGifOfNoPixels, sizeof kGifOfNoPixels - 1)),
            kFewReadsAtEnd);
}

TEST_F(ImageSourceRegression, PngChunkPastTheEndEndsSoon) {
  EXPECT_LE(readsAtEndLoading(std::string(kPngChunkPastTheEnd, sizeof kPngChunkPastTheEnd - 1)),
            kFewReadsAtEnd);
}

}  // namespace
