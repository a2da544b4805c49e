// The game's own face: a font file in the scenario archive that replaces the system face.
// The face used here is an installed file other than the one the system would pick, copied
// into the archive, so that its pixels can be told apart from the system face's.
#include "presentation/game_font.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "play/play_driver.h"
#include "presentation/font_path.h"
#include "presentation/layer_manager.h"
#include "presentation/text_box.h"
#include "presentation_fixture.h"
#include "resources/memory_source.h"
#include "support/archive_fixture.h"
#include "support/gzip_builder.h"

namespace {

const char* const kCandidateFaces[] = {
    "/usr/share/fonts/opentype/ipafont-mincho/ipamp.ttf",
    "/usr/share/fonts/opentype/ipafont-mincho/ipam.ttf",
    "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf",
    "/usr/share/fonts/opentype/urw-base35/NimbusSans-Regular.otf",
};

const char* const kSample = "Tirnel: Wavy quill";

// The file the system picks without TIRNEL_FONT.
std::string systemFace() {
  unsetenv("TIRNEL_FONT");
  char path[4096];
  int index = 0;
  return findFontPath(path, sizeof path, &index) ? path : "";
}

// An installed face file that is not the system face, or the empty text.
std::string otherFace() {
  std::string system = systemFace();
  for (const char* candidate : kCandidateFaces) {
    if (candidate != system && !readFile(candidate).empty()) return candidate;
  }
  return "";
}

// Which pixels of the rendered text are glyph, row by row.
std::vector<bool> glyphMask(TTF_Font* font, const char* text, int* width) {
  SDL_Color white = {255, 255, 255, 255};
  SDL_Surface* line = TTF_RenderUTF8_Solid(font, text, white);
  std::vector<bool> mask;
  if (!line) return mask;
  for (int y = 0; y < line->h; ++y) {
    for (int x = 0; x < line->w; ++x) mask.push_back(rawPixel(line, x, y) != 0);
  }
  *width = line->w;
  SDL_FreeSurface(line);
  return mask;
}

class GameFontTest : public VideoTest {
 protected:
  void SetUp() override {
    VideoTest::SetUp();
    face = otherFace();
    if (face.empty()) GTEST_SKIP() << "no installed face besides the system's";
    faceBytes = readFile(face);
    manager = createLayerManager();
    ASSERT_NE(manager, nullptr);
    ASSERT_NE(manager->font, nullptr) << "the system face should be installed";
  }
  void TearDown() override {
    destroyLayerManager(manager);
    VideoTest::TearDown();
  }
  // The mask of the sample in the manager's current face.
  std::vector<bool> managerMask() {
    int width = 0;
    return glyphMask(manager->font, kSample, &width);
  }
  std::vector<bool> fileMask() {
    TTF_Font* font = TTF_OpenFont(face.c_str(), kTextFontSize);
    EXPECT_NE(font, nullptr);
    int width = 0;
    std::vector<bool> mask = glyphMask(font, kSample, &width);
    TTF_CloseFont(font);
    return mask;
  }

  std::string face;
  std::string faceBytes;
  LayerManager* manager = nullptr;
};

// Plain and gzip-compressed, as a packed game may store the file. The archive is destroyed
// before the text is drawn: the face keeps no hold on it.
TEST_F(GameFontTest, TheFaceFromTheArchiveReplacesTheSystemFace) {
  const std::string stored[] = {faceBytes, gzipBytes(faceBytes)};
  const std::vector<bool> systemMask = managerMask();
  const std::vector<bool> expected = fileMask();
  ASSERT_NE(systemMask, expected) << face << " draws the sample as the system face does";
  for (const std::string& bytes : stored) {
    MemoryEntry entries[] = {
        {"face.ttf", reinterpret_cast<const unsigned char*>(bytes.data()),
         static_cast<int>(bytes.size())},
        {"start", reinterpret_cast<const unsigned char*>("@Hi."), 4},
    };
    Archive* archive = openMemoryArchive(entries, 2);
    ASSERT_NE(archive, nullptr);
    TTF_Font* before = manager->font;
    EXPECT_EQ(useGameFont(manager, archive, "face.ttf"), 1);
    EXPECT_NE(manager->font, before);
    // The scenario archive is free for the game's next file.
    EXPECT_EQ(readEntry(archive, "start"), "@Hi.");
    archiveDestroy(archive);
    EXPECT_EQ(managerMask(), expected);
  }
}

// The text boxes keep glyphs of the face they drew with; a line added after the face changed
// is drawn in the new face all the same.
TEST_F(GameFontTest, LinesAfterTheChangeAreDrawnInTheNewFaceThoughGlyphsWereKept) {
  TextBox* box = createTextBox(manager, 0, 0, 640, 480);
  ASSERT_NE(box, nullptr);
  addLine(manager, box, kSample);
  MemoryEntry entry{"face.ttf", reinterpret_cast<const unsigned char*>(faceBytes.data()),
                    static_cast<int>(faceBytes.size())};
  Archive* archive = openMemoryArchive(&entry, 1);
  ASSERT_EQ(useGameFont(manager, archive, "face.ttf"), 1);
  archiveDestroy(archive);
  clearTextBox(manager, box);
  addLine(manager, box, kSample);
  ASSERT_EQ(box->lineCount, 1);
  std::vector<bool> drawn;
  for (int y = 0; y < box->lines[0]->h; ++y) {
    for (int x = 0; x < box->lines[0]->w; ++x) drawn.push_back(rawPixel(box->lines[0], x, y) != 0);
  }
  EXPECT_EQ(drawn, fileMask());
}

TEST_F(GameFontTest, AFaceThatCannotBeHadLeavesTheSystemFace) {
  const char* notAFace = "this is no font file";
  MemoryEntry entries[] = {
      {"notes.ttf", reinterpret_cast<const unsigned char*>(notAFace),
       static_cast<int>(std::strlen(notAFace))},
      {"empty.ttf", nullptr, 0},
  };
  Archive* archive = openMemoryArchive(entries, 2);
  ASSERT_NE(archive, nullptr);
  const char* const names[] = {nullptr, "", "missing.ttf", "notes.ttf", "empty.ttf"};
  TTF_Font* before = manager->font;
  for (const char* name : names) {
    EXPECT_EQ(useGameFont(manager, archive, name), 0) << (name ? name : "null");
    EXPECT_EQ(manager->font, before);
    EXPECT_EQ(readEntry(archive, "notes.ttf"), notAFace);
  }
  archiveDestroy(archive);
}

// A whole game: the text of its first message in the face its Settings.xml names, whatever
// TIRNEL_FONT says; without the element, or with one naming no entry, the face is found as
// before.
class GameFontPlay : public ::testing::Test {
 protected:
  void TearDown() override { unsetenv("TIRNEL_FONT"); }

  // The glyph pixels of the first message line as the screen shows it.
  std::vector<bool> playAndRead(const std::string& settings, const std::string& fontVariable) {
    writeFile("ta/Layers.xml", "<LayerList/>");
    writeFile("ta/start", std::string("@") + kSample + ".\n");
    writeFile("ta/Settings.xml", settings);
    writeFile("ta/face.ttf", faceBytes);
    writeFile("ga/placeholder", "");
    setenv("TIRNEL_FONT", fontVariable.c_str(), 1);
    PlayDriver play;
    EXPECT_TRUE(play.start());
    std::vector<bool> mask;
    for (int y = 0; y < 40; ++y) {
      for (int x = 0; x < 400; ++x) mask.push_back(play.screenPixel(x, y) == kWhite);
    }
    play.quit();
    return mask;
  }

  std::string face;
  std::string faceBytes;
};

TEST_F(GameFontPlay, ShowsTheTextInTheFaceTheSettingsName) {
  face = otherFace();
  if (face.empty()) GTEST_SKIP() << "no installed face besides the system's";
  const std::string system = systemFace();
  faceBytes = readFile(face);
  const std::string withFont = "<Settings><font>face.ttf</font></Settings>";
  const std::string missingFont = "<Settings><font>none.ttf</font></Settings>";
  const std::string plain = "<Settings/>";

  const std::vector<bool> inFace = playAndRead(plain, face);
  const std::vector<bool> inSystemFace = playAndRead(plain, system);
  ASSERT_NE(inFace, inSystemFace);
  EXPECT_EQ(playAndRead(withFont, system), inFace);
  EXPECT_EQ(playAndRead(missingFont, system), inSystemFace);
}

}  // namespace
