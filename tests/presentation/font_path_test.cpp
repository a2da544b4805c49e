#include "presentation/font_path.h"

#include <SDL/SDL_ttf.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "support/files.h"

namespace {

// Each test sees only the environment it sets.
class FontPathTest : public ::testing::Test {
 protected:
  void SetUp() override {
    unsetenv("TIRNEL_FONT");
    unsetenv("FONTCONFIG_FILE");
  }
  void TearDown() override {
    unsetenv("TIRNEL_FONT");
    unsetenv("FONTCONFIG_FILE");
  }
  // A fontconfig configuration of its own: the given font folders and extra rules, with the
  // system's usual aliases (which make "serif" mean a serif face).
  void useFontconfig(const std::string& body) {
    std::string cache = (std::filesystem::current_path() / "fc-cache").string();
    writeFile("fonts.conf", "<?xml version=\"1.0\"?>\n<fontconfig>" + body +
                                "<include ignore_missing=\"yes\">/etc/fonts/conf.d</include>"
                                "<cachedir>" +
                                cache + "</cachedir></fontconfig>\n");
    setenv("FONTCONFIG_FILE", (std::filesystem::current_path() / "fonts.conf").c_str(), 1);
  }
  std::string find() {
    char path[4096];
    int index = -1;
    if (!findFontPath(path, sizeof path, &index)) return "";
    EXPECT_EQ(index, 0);
    return path;
  }
};

const char* kDejaVu = "<dir>/usr/share/fonts/truetype/dejavu</dir>";
const char* kIpaMincho = "<dir>/usr/share/fonts/opentype/ipafont-mincho</dir>";

TEST_F(FontPathTest, NamedFileWinsWhenReadable) {
  writeFile("my-face.ttf", "whatever the file holds");
  setenv("TIRNEL_FONT", "my-face.ttf", 1);
  EXPECT_EQ(find(), "my-face.ttf");
  setenv("TIRNEL_FONT", "no-such-face.ttf", 1);
  std::string found = find();
  EXPECT_NE(found, "no-such-face.ttf");
  EXPECT_FALSE(found.empty());
}

TEST_F(FontPathTest, DefaultIsAFaceWithJapaneseGlyphs) {
  // fontconfig's nearest match for "MS Mincho" here is a face without Japanese; it must not
  // be taken for the family.
  std::string found = find();
  ASSERT_FALSE(found.empty());
  ASSERT_EQ(TTF_Init(), 0);
  TTF_Font* font = TTF_OpenFont(found.c_str(), 20);
  ASSERT_NE(font, nullptr) << found;
  EXPECT_TRUE(TTF_GlyphIsProvided(font, 0x65E5));  // 日
  TTF_CloseFont(font);
  TTF_Quit();
}

TEST_F(FontPathTest, FamilyMsMinchoComesFirst) {
  // A face renamed "MS Mincho" while fontconfig scans it stands for the real one.
  useFontconfig(std::string(kDejaVu) + kIpaMincho +
                "<match target=\"scan\"><test name=\"family\"><string>DejaVu Serif</string>"
                "</test><edit name=\"family\" mode=\"assign\"><string>MS Mincho</string>"
                "</edit></match>");
  EXPECT_EQ(std::filesystem::path(find()).filename(), "DejaVuSerif.ttf");
}

TEST_F(FontPathTest, JapaneseSerifComesBeforePlainSerif) {
  useFontconfig(std::string(kDejaVu) + kIpaMincho);
  EXPECT_EQ(std::filesystem::path(find()).filename(), "ipam.ttf");
}

TEST_F(FontPathTest, PlainSerifWhenNoFaceCoversJapanese) {
  useFontconfig(kDejaVu);
  EXPECT_EQ(std::filesystem::path(find()).filename(), "DejaVuSerif.ttf");
}

TEST_F(FontPathTest, NoFaceAtAll) {
  writeFile("empty/.keep", "");
  useFontconfig("<dir>" + (std::filesystem::current_path() / "empty").string() + "</dir>");
  EXPECT_EQ(find(), "");
}

// The search started ahead gives what a search at the time gives, and serves one call only:
// the next searches again, under the configuration of its own time.
TEST_F(FontPathTest, ASearchStartedAheadAnswersTheNextCallOnce) {
  std::string now = find();
  ASSERT_FALSE(now.empty());
  startFontSearch();
  startFontSearch();  // one search at a time
  EXPECT_EQ(find(), now);
  writeFile("empty/.keep", "");
  useFontconfig("<dir>" + (std::filesystem::current_path() / "empty").string() + "</dir>");
  EXPECT_EQ(find(), "");
  // A readable TIRNEL_FONT leaves nothing to search for.
  unsetenv("FONTCONFIG_FILE");
  writeFile("my-face.ttf", "x");
  setenv("TIRNEL_FONT", "my-face.ttf", 1);
  startFontSearch();
  unsetenv("TIRNEL_FONT");
  useFontconfig("<dir>" + (std::filesystem::current_path() / "empty").string() + "</dir>");
  EXPECT_EQ(find(), "");
}

TEST_F(FontPathTest, PathTooLongForTheBufferIsNoPath) {
  writeFile("my-face.ttf", "x");
  setenv("TIRNEL_FONT", "my-face.ttf", 1);
  useFontconfig("");
  char path[5];
  int index = 0;
  EXPECT_FALSE(findFontPath(path, sizeof path, &index));
}

}  // namespace
