/*
 * Checks the image header readers against pictures built byte by byte in memory and against the
 * size SDL_image decodes. Small helpers assemble headers in each format's byte order, so a case
 * can claim a huge size without holding any pixels. The table tests wrap each case in a memory
 * stream, start the reader partway in, and compare its result, its output and the stream position
 * it leaves. The last test reads a header and then lets the decoder read the same stream, so it
 * also depends on the position being put back.
 */
#include "presentation/image_header.h"

#include <SDL/SDL_image.h>
#include <gtest/gtest.h>

#include <string>

#include "play/png_writer.h"
#include "support/images.h"
#include "support/solid_png.h"

namespace {

// Takes ints so that values above 0x7F and character literals can share one list; the cast to char
// keeps the low eight bits.
std::string bytes(std::initializer_list<int> list) {
  std::string out;
  for (int byte : list) out.push_back(static_cast<char>(byte));
  return out;
}

// Low byte first: 300 is 0x012C and gives 2C 01.
std::string little16(int value) { return bytes({value & 0xFF, (value >> 8) & 0xFF}); }

// The low half goes first: -480 cast to uint32_t is 0xFFFFFE20 and gives 20 FE FF FF.
std::string little32(uint32_t value) {
  return little16(static_cast<int>(value & 0xFFFF)) + little16(static_cast<int>(value >> 16));
}

// A PNG that is no more than its signature and header chunk.
std::string pngHeader(uint32_t width, uint32_t height, int colourType = 2) {
  std::string out = "\x89PNG\r\n\x1a\n";
  std::string header;
  png_writer::putBig32(header, width);
  png_writer::putBig32(header, height);
  // Bit depth 8, the colour type, then compression, filter and interlace methods, which complete
  // the 13 bytes of IHDR.
  header += bytes({8, colourType, 0, 0, 0});
  png_writer::putChunk(out, "IHDR", header);
  return out;
}

// A BMP file header followed by an information header of that length, width and height.
std::string bmpHeader(int infoLength, uint32_t width, uint32_t height) {
  std::string out = "BM" + little32(0) + little32(0) + little32(54) + little32(infoLength);
  // The 12-byte header holds its sizes in 16 bits, so 65535 is the largest width it can state.
  if (infoLength == 12) {
    return out + little16(static_cast<int>(width)) + little16(static_cast<int>(height)) +
           little16(1) + little16(24);
  }
  // The length field counts itself: 4 + 4 + 4 + 2 + 2 + 24 zero bytes make 40.
  return out + little32(width) + little32(height) + little16(1) + little16(24) +
         std::string(24, '\0');
}

// A progressive frame header (SOF2): length 17, 8 bits, height 0x1234, width 0x0456.
const std::string kJpegFrame = bytes({0xFF, 0xC2, 0x00, 0x11, 0x08, 0x12, 0x34, 0x04, 0x56, 0x03});

struct Case {
  const char* what;
  std::string file;
  int result;
  uint32_t width, height;
};

TEST(ImageHeader, ReadsTheSizeEachFormatClaims) {
  // Cutting a PNG at 20 bytes keeps the signature, chunk length, type and width but loses the
  // height. In the GIF, flags 0x81 announce a table of 2^(1+1) = 4 colours, hence the 12 filler
  // bytes, and the expected size differs from the 10 x 10 screen so that reading the wrong field
  // shows.
  const Case cases[] = {
      {"png", solidPngOfAnySize(300, 5000, {1, 2, 3}), ImageHeaderRead, 300, 5000},
      {"png claiming 60000 x 60000", pngHeader(60000, 60000), ImageHeaderRead, 60000, 60000},
      {"png claiming 2^32 - 1", pngHeader(0xFFFFFFFFu, 1), ImageHeaderRead, 0xFFFFFFFFu, 1},
      {"png cut in its header", pngHeader(10, 10).substr(0, 20), ImageHeaderUnknown, 0, 0},
      {"png whose first chunk is not IHDR", "\x89PNG\r\n\x1a\n" + std::string(8, 'x') + "....",
       ImageHeaderUnknown, 0, 0},
      {"png with a damaged signature", "\x89PNG\r\n\x1a\r" + pngHeader(9, 9).substr(8),
       ImageHeaderUnknown, 0, 0},
      {"jpeg after APP0, a comment, garbage, fill bytes and stand-alone markers",
       bytes({0xFF, 0xD8, 0xFF, 0xE0, 0x00, 0x10}) + "JFIF" + std::string(10, '\0') +
           bytes({0xFF, 0xFE, 0x00, 0x05, 'h', 'i', '!', 0x17, 0x00, 0xFF, 0xD0, 0xFF, 0x00, 0xFF,
                  0xFF}) +
           kJpegFrame,
       ImageHeaderRead, 0x0456, 0x1234},
      {"jpeg whose scan comes before any frame",
       bytes({0xFF, 0xD8, 0xFF, 0xDA, 0x00, 0x02}) + kJpegFrame, ImageHeaderUnknown, 0, 0},
      {"jpeg that ends before its frame", bytes({0xFF, 0xD8, 0xFF, 0xD9}), ImageHeaderUnknown, 0,
       0},
      {"bmp", solidBmp(5, 7, {1, 2, 3}), ImageHeaderRead, 5, 7},
      {"bmp of the old core header", bmpHeader(12, 65535, 300), ImageHeaderRead, 65535, 300},
      {"bmp stored top down", bmpHeader(40, 640, static_cast<uint32_t>(-480)), ImageHeaderRead, 640,
       480},
      {"gif: the first image's size, past the colour table and an extension",
       "GIF89a" + little16(10) + little16(10) + bytes({0x81, 0, 0}) + std::string(12, '\7') +
           bytes({'!', 0xF9, 4, 0, 0, 0, 0, 0, 0x99}) + "," + little16(0) + little16(0) +
           little16(40000) + little16(30000) + bytes({0}),
       ImageHeaderRead, 40000, 30000},
      {"gif without an image", "GIF87a" + little16(10) + little16(10) + bytes({0, 0, 0, ';'}),
       ImageHeaderUnknown, 0, 0},
      {"a document", "<ImageTransition/>", ImageHeaderUnknown, 0, 0},
      {"nothing", "", ImageHeaderUnknown, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The picture starts some way into the stream; the reader must leave the stream there.
    std::string file = "prefix" + c.file;
    // The stream reads the string's own memory, so the string must outlive it. The prefix also
    // keeps the stream non-empty for the empty case.
    SDL_RWops* stream = SDL_RWFromConstMem(file.data(), static_cast<int>(file.size()));
    ASSERT_NE(stream, nullptr);
    SDL_RWseek(stream, 6, RW_SEEK_SET);
    uint32_t width = 0, height = 0;
    EXPECT_EQ(readImageHeader(stream, &width, &height), c.result);
    // Checked for refused input too, not just after a successful read.
    EXPECT_EQ(SDL_RWtell(stream), 6);
    if (c.result == ImageHeaderRead) {
      EXPECT_EQ(width, c.width);
      EXPECT_EQ(height, c.height);
    }
    SDL_RWclose(stream);
  }
}

TEST(ImageHeader, ReadsThePngColourType) {
  struct ColourCase {
    const char* what;
    std::string file;
    int result;
    int colourType;
  };
  // The colour type is byte 25: 8 of signature, 8 of chunk length and type, 8 of size, 1 of depth.
  // Keeping 25 bytes therefore stops just short of it, while the case with 18 filler bytes is 26
  // long, so only its chunk type can get it refused.
  const ColourCase cases[] = {
      {"truecolour", pngHeader(3, 3, 2), ImageHeaderRead, 2},
      {"truecolour with alpha", pngHeader(3, 3, 6), ImageHeaderRead, 6},
      {"grey with alpha", pngHeader(3, 3, 4), ImageHeaderRead, 4},
      {"an encoded picture", solidPngOfAnySize(4, 4, {1, 2, 3}), ImageHeaderRead, 2},
      {"cut before its colour type", pngHeader(3, 3, 6).substr(0, 25), ImageHeaderUnknown, 0},
      {"whose first chunk is not IHDR", "\x89PNG\r\n\x1a\n" + std::string(18, 'x'),
       ImageHeaderUnknown, 0},
      {"a bmp", solidBmp(5, 7, {1, 2, 3}), ImageHeaderUnknown, 0},
  };
  for (const ColourCase& c : cases) {
    SCOPED_TRACE(c.what);
    std::string file = "prefix" + c.file;
    SDL_RWops* stream = SDL_RWFromConstMem(file.data(), static_cast<int>(file.size()));
    ASSERT_NE(stream, nullptr);
    SDL_RWseek(stream, 6, RW_SEEK_SET);
    // No PNG colour type is -1, so a success that stored nothing would fail the comparison below.
    int colourType = -1;
    EXPECT_EQ(readPngColourType(stream, &colourType), c.result);
    EXPECT_EQ(SDL_RWtell(stream), 6);
    if (c.result == ImageHeaderRead) {
      EXPECT_EQ(colourType, c.colourType);
    }
    SDL_RWclose(stream);
  }
}

TEST(ImageHeader, AgreesWithTheDecoder) {
  auto grey = [](int, int) { return PngColour{1, 2, 3}; };
  // Width and height differ in each picture, so swapping them would be noticed.
  const std::string files[] = {solidPngOfAnySize(17, 3, {9, 9, 9}), encodePng(4, 6, grey),
                               solidBmp(13, 2, {4, 5, 6})};
  for (const std::string& file : files) {
    SDL_RWops* stream = SDL_RWFromConstMem(file.data(), static_cast<int>(file.size()));
    uint32_t width = 0, height = 0;
    ASSERT_EQ(readImageHeader(stream, &width, &height), ImageHeaderRead);
    // The 1 makes SDL_image close the stream, so it must not be closed again here.
    SDL_Surface* picture = IMG_Load_RW(stream, 1);
    ASSERT_NE(picture, nullptr) << IMG_GetError();
    EXPECT_EQ(static_cast<uint32_t>(picture->w), width);
    EXPECT_EQ(static_cast<uint32_t>(picture->h), height);
    SDL_FreeSurface(picture);
  }
}

}  // namespace
