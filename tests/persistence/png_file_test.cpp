// The PNG files of the saves' pictures: the bytes of a tiny picture pinned as written out, the
// pictures SDL_image reads back from larger ones, the atomic write beside a save, and the first
// message line the screen of the slots reads from a save.
#include "persistence/png_file.h"

#include <SDL/SDL_image.h>
#include <gtest/gtest.h>
#include <zlib.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "core/engine_alloc.h"
#include "persistence/local_save.h"
#include "persistence/save_file.h"
#include "play/pixels.h"
#include "script/script_fixture.h"
#include "script/text_buffer.h"
#include "support/files.h"

namespace {

std::string encoded(const std::vector<uint8_t>& rgb, int width, int height,
                    const uint8_t* key = nullptr) {
  char* bytes = nullptr;
  int size = 0;
  if (encodePng(rgb.data(), width, height, key, &bytes, &size) != 0) return "";
  std::string out(bytes, static_cast<size_t>(size));
  engineFree(bytes);
  return out;
}

std::string big32(uint32_t value) {
  return {static_cast<char>(value >> 24), static_cast<char>(value >> 16),
          static_cast<char>(value >> 8), static_cast<char>(value)};
}

// A chunk as the format lays it out, its CRC from zlib.
std::string chunk(const std::string& type, const std::string& data) {
  std::string body = type + data;
  return big32(static_cast<uint32_t>(data.size())) + body +
         big32(static_cast<uint32_t>(
             crc32(0, reinterpret_cast<const Bytef*>(body.data()), body.size())));
}

// Two pixels, red and then (fe, 01, 80): the signature, IHDR of 2x1 8-bit RGB, the one row
// filtered by Sub (filter 1, ff 00 00, then each byte less its left neighbour: ff 01 80) in a
// zlib stream of level 6, and IEND.
TEST(PngFile, ATinyPictureHasTheBytesOfTheFormat) {
  const std::string expected =
      std::string("\x89PNG\r\n\x1a\n", 8) +
      chunk("IHDR", std::string("\0\0\0\2\0\0\0\1\x08\x02\0\0\0", 13)) +
      chunk("IDAT",
            std::string("\x78\x9c\x63\xfc\xcf\xc0\xf0\x9f\xb1\x01\x00\x09\x87\x02\x81", 15)) +
      chunk("IEND", "");
  EXPECT_EQ(encoded({255, 0, 0, 254, 1, 128}, 2, 1), expected);
}

TEST(PngFile, SdlImageReadsThePixelsAndTheKeyBack) {
  const int width = 37, height = 11;
  std::vector<uint8_t> rgb;
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      rgb.insert(rgb.end(), {static_cast<uint8_t>(7 * x), static_cast<uint8_t>(23 * y),
                             static_cast<uint8_t>(x ^ y)});
    }
  }
  const uint8_t key[3] = {0, 23, 1};
  for (const uint8_t* withKey : {static_cast<const uint8_t*>(nullptr), key}) {
    std::string png = encoded(rgb, width, height, withKey);
    SDL_Surface* picture =
        IMG_Load_RW(SDL_RWFromConstMem(png.data(), static_cast<int>(png.size())), 1);
    ASSERT_NE(picture, nullptr);
    ASSERT_EQ(picture->w, width);
    ASSERT_EQ(picture->h, height);
    for (int y = 0; y < height; ++y) {
      for (int x = 0; x < width; ++x) {
        const uint8_t* p = &rgb[3 * static_cast<size_t>(y * width + x)];
        ASSERT_EQ(pixelAt(picture, x, y), (Rgb{p[0], p[1], p[2]})) << x << "," << y;
      }
    }
    EXPECT_EQ((picture->flags & SDL_SRCCOLORKEY) != 0, withKey != nullptr);
    SDL_FreeSurface(picture);
  }
}

TEST(PngFile, RefusesSizesNoPictureHasAndShortMemory) {
  std::vector<uint8_t> rgb(3 * 4, 0);
  for (auto [width, height] :
       {std::pair{0, 4}, std::pair{4, 0}, std::pair{-1, 4}, std::pair{9000, 1}}) {
    EXPECT_EQ(encoded(rgb, width, height), "") << width << "x" << height;
  }
  for (long nth = 1; nth <= 3; ++nth) {
    failAllocation(nth);
    EXPECT_EQ(encoded(rgb, 2, 2), "") << nth;
    failAllocation(0);
  }
  EXPECT_NE(encoded(rgb, 2, 2), "");
}

// The picture goes in place of the old one as a save does, and a failed step keeps the old one.
TEST(PngFile, SavingReplacesTheFileOrKeepsTheOldOne) {
  std::vector<uint8_t> rgb(3 * 6, 90);
  writeFile("LocalSave03.png", "old");
  failSaveFileStep(SaveStepSync);
  EXPECT_EQ(savePngFile("LocalSave03.png", rgb.data(), 3, 2), 1);
  failSaveFileStep(SaveStepNone);
  EXPECT_EQ(readFile("LocalSave03.png"), "old");
  EXPECT_EQ(savePngFile("LocalSave03.png", rgb.data(), 3, 2), 0);
  EXPECT_EQ(readFile("LocalSave03.png"), encoded(rgb, 3, 2));
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(".")) {
    names.push_back(entry.path().filename().string());
  }
  EXPECT_EQ(names, std::vector<std::string>{"LocalSave03.png"});
}

// Removing a picture takes the name away, never a file a link there leads to.
TEST(PngFile, RemovingTakesTheNameNotALinksTarget) {
  writeFile("target.png", "kept");
  std::filesystem::create_symlink("target.png", "LocalSave04.png");
  EXPECT_EQ(removeSaveFile("LocalSave04.png"), 0);
  EXPECT_FALSE(std::filesystem::is_symlink("LocalSave04.png"));
  EXPECT_EQ(readFile("target.png"), "kept");
  EXPECT_EQ(removeSaveFile("LocalSave04.png"), 0);  // nothing there: nothing to do
  std::filesystem::create_directory("LocalSave05.png");
  EXPECT_EQ(removeSaveFile("LocalSave05.png"), 1);
  char path[32];
  slotPicturePath(path, sizeof path, 7);
  EXPECT_STREQ(path, "LocalSave07.png");
}

// The first line of a save's message, cut to the limit at a character's start: the screen of
// the slots shows it under the save name.
TEST(SaveMessage, IsTheFirstLineCutAtACharacterBoundary) {
  ScriptPtr context = makeScript({{"start", "@One.\n"}});
  ASSERT_NE(context, nullptr);
  struct Case {
    const char* message;  // the element's content as written in the file
    int limit;
    const char* line;
  };
  const Case cases[] = {
      {"<message>First\nSecond</message>", 100, "First"},
      {"<message>Crlf\r\nnext</message>", 100, "Crlf"},
      {"<message>Caf\xc3\xa9 au lait</message>", 4, "Caf"},  // é would be cut in half
      {"<message>Caf\xc3\xa9 au lait</message>", 5, "Caf\xc3\xa9"},
      {"<message>\xe7\xac\xac\xe4\xb8\x80</message>", 5, "\xe7\xac\xac"},
      {"<message label=\"a\">North</message><message>South</message>", 100, "North"},
      {"", 100, ""},
  };
  TextBuffer* line = createTextBuffer();
  for (const Case& c : cases) {
    writeFile("LocalSave02.xml", std::string("<LocalSave><MessageList>") + c.message +
                                     "</MessageList><saveName>n</saveName></LocalSave>");
    ASSERT_EQ(readSaveMessage(context.get(), line, 2, c.limit), 0);
    EXPECT_STREQ(textBufferData(line), c.line) << c.message << " " << c.limit;
  }
  writeFile("LocalSave02.xml", "<LocalSave><MessageList><message>cut");
  ASSERT_EQ(readSaveMessage(context.get(), line, 2, 100), 0);
  EXPECT_STREQ(textBufferData(line), "");
  ASSERT_EQ(readSaveMessage(context.get(), line, 9, 100), 0);  // no such file
  EXPECT_STREQ(textBufferData(line), "");
  destroyTextBuffer(line);
}

}  // namespace
