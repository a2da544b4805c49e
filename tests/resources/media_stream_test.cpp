/*
 * Checks the SDL stream that openArchiveStream makes over an archive entry, so that SDL and
 * SDL_image can read it like a file. The EveryStream tests run over a plain directory, a plain tar
 * and a gzip entry, and expect the same decoded bytes and positions from each. An open stream
 * occupies its archive, and closing it releases the entry but not the SDL_RWops, so the tests call
 * SDL_FreeRW themselves.
 */
#include "resources/media_stream.h"

#include <SDL/SDL_image.h>
#include <gtest/gtest.h>

#include <string>

#include "resources/archive.h"
#include "resources/game_archive.h"
#include "support/archive_fixture.h"
#include "support/files.h"
#include "support/gzip_builder.h"

namespace {

const std::string kData = "0123456789abcdefghij";  // 20 bytes

struct StreamCase {
  const char* name;
  ArchiveForm form;
  bool compressed;
};

class EveryStream : public ::testing::TestWithParam<StreamCase> {
 protected:
  void SetUp() override {
    std::string bytes = GetParam().compressed ? gzipBytes(kData) : kData;
    writeArchive("sa", GetParam().form, {{"sound.wav", bytes}, {"other.wav", bytes}});
    archive = openGameArchive("sa");
    ASSERT_NE(archive, nullptr);
    // Clears whatever text is left from before, so the checks for an empty error see only what the
    // stream calls set.
    SDL_ClearError();
  }
  void TearDown() override { archiveDestroy(archive); }

  Archive* archive = nullptr;
};

TEST_P(EveryStream, TellsSeeksAndReads) {
  SDL_RWops* stream = openArchiveStream(archive, "sound.wav");
  ASSERT_NE(stream, nullptr);
  EXPECT_EQ(SDL_RWtell(stream), 0);
  char buffer[32] = {};
  EXPECT_EQ(SDL_RWread(stream, buffer, 1, 10), 10);
  EXPECT_EQ(std::string(buffer), "0123456789");
  EXPECT_EQ(SDL_RWtell(stream), 10);
  EXPECT_EQ(SDL_RWseek(stream, 0, RW_SEEK_END), 20);  // the decoded size when compressed
  EXPECT_EQ(SDL_RWseek(stream, 4, RW_SEEK_SET), 4);
  // The result counts items, not bytes: three items of two bytes cover positions 4 to 9.
  EXPECT_EQ(SDL_RWread(stream, buffer, 2, 3), 3);
  EXPECT_EQ(std::string(buffer, 6), "456789");
  EXPECT_STREQ(SDL_GetError(), "");

  // 3 is none of SDL's three origins.
  EXPECT_EQ(SDL_RWseek(stream, 0, 3), -1);
  EXPECT_STREQ(SDL_GetError(), "SDL_RWops on Velbrook : Error seeking in datastream");

  SDL_ClearError();
  EXPECT_EQ(SDL_RWseek(stream, 0, RW_SEEK_END), 20);
  // At the end a read gives 0 and also sets the error text, unlike the successful calls above.
  EXPECT_EQ(SDL_RWread(stream, buffer, 1, 8), 0);
  EXPECT_STREQ(SDL_GetError(), "SDL_RWops on Velbrook : Error reading from datastream");

  EXPECT_EQ(SDL_RWwrite(stream, "xx", 1, 2), 0);
  EXPECT_STREQ(SDL_GetError(), "SDL_RWops on Velbrook : Writing is not support ");
  EXPECT_EQ(SDL_RWclose(stream), 0);
  SDL_FreeRW(stream);  // the close left the object to us
  // This works only if the close also released the entry in the archive.
  EXPECT_EQ(readEntry(archive, "sound.wav"), kData);
}

TEST_P(EveryStream, OneStreamAtATimePerArchive) {
  SDL_RWops* music = openArchiveStream(archive, "sound.wav");
  ASSERT_NE(music, nullptr);
  // The entry exists, so the null comes from the stream that is still open.
  EXPECT_EQ(openArchiveStream(archive, "other.wav"), nullptr);
  EXPECT_EQ(openArchiveStream(archive, "missing.wav"), nullptr);
  EXPECT_STREQ(SDL_GetError(), "");  // a stream that is not made sets no text
  char c = 0;
  // The refused opens must not disturb the first stream, which still delivers its first byte.
  EXPECT_EQ(SDL_RWread(music, &c, 1, 1), 1);
  EXPECT_EQ(c, '0');
  SDL_RWclose(music);
  SDL_FreeRW(music);
  SDL_RWops* other = openArchiveStream(archive, "other.wav");
  ASSERT_NE(other, nullptr);
  SDL_RWclose(other);
  SDL_FreeRW(other);
}

INSTANTIATE_TEST_SUITE_P(Streams, EveryStream,
                         ::testing::Values(StreamCase{"directory", ArchiveForm::Directory, false},
                                           StreamCase{"tar", ArchiveForm::Tar, false},
                                           StreamCase{"gzip", ArchiveForm::Directory, true}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(MediaStream, ImagesDecodeStraightFromACompressedEntry) {
  // Seven pixels of three bytes make 21-byte rows, which BMP pads to 24, so the reader has padding
  // to deal with as well.
  SDL_Surface* picture = SDL_CreateRGBSurface(SDL_SWSURFACE, 7, 5, 24, 0xFF, 0xFF00, 0xFF0000, 0);
  ASSERT_NE(picture, nullptr);
  SDL_FillRect(picture, nullptr, SDL_MapRGB(picture->format, 10, 200, 30));
  ASSERT_EQ(SDL_SaveBMP(picture, "picture.bmp"), 0);
  SDL_FreeSurface(picture);
  writeFile("ga", makeTar({{"bg01.bmp", gzipBytes(readFile("picture.bmp"))}}));
  Archive* archive = openGameArchive("ga");
  ASSERT_NE(archive, nullptr);
  SDL_RWops* stream = openArchiveStream(archive, "bg01.bmp");
  ASSERT_NE(stream, nullptr);
  // SDL_image sniffs the format and seeks back, then closes the stream when it is done.
  SDL_Surface* loaded = IMG_Load_RW(stream, 1);
  // The load has closed the stream but not freed the object. It is freed before the assertion so
  // that a failed load does not leak it.
  SDL_FreeRW(stream);
  ASSERT_NE(loaded, nullptr);
  EXPECT_EQ(loaded->w, 7);
  EXPECT_EQ(loaded->h, 5);
  SDL_FreeSurface(loaded);
  EXPECT_EQ(archiveOpenEntry(archive, "bg01.bmp"), ArchiveOk);  // the entry was closed
  archiveDestroy(archive);
}

}  // namespace
