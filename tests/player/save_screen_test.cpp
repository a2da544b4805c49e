// The screen of the slots, played through the scripted driver: off, the menu's plain lists and
// the files they write stay as they were; on, each save keeps a small picture of the screen the
// reader saw beside it, and the screen shows the slots page by page with their pictures, names
// and first message lines.
#include "player/save_screen.h"

#include <SDL/SDL_image.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <string>
#include <vector>

#include "core/engine_context.h"
#include "core/loop_sleep.h"
#include "persistence/png_file.h"
#include "persistence/save_file.h"
#include "play/pixels.h"
#include "play/play_driver.h"
#include "player/reader_comforts.h"
#include "player/scenario_task.h"
#include "player/system_menu.h"
#include "presentation/layer_manager.h"
#include "presentation/text_box.h"
#include "script/execution.h"
#include "script/script_context.h"
#include "support/fault_sweep.h"
#include "support/files.h"
#include "support/images.h"

namespace {

constexpr Rgb kRed{255, 0, 0};
constexpr Rgb kBlue{0, 0, 255};
constexpr Rgb kGreen{0, 255, 0};

const char* kLayers = R"(<LayerList>
  <Layer><name>bg</name><priority>0</priority>
    <x>0</x><y>0</y><width>640</width><height>480</height></Layer>
</LayerList>)";

const char* kStory =
    "#bg box.bmp\n#chapter Prologue\n@One.\n#bg blue.bmp\n#chapter Later\n@Two.\n@Three.\n";

// A game of slots slots whose save name is the chapter; comforts is the content of its
// Comforts element (none: no element).
void writeGame(int slots, const std::string& comforts) {
  writeFile("ta/Layers.xml", kLayers);
  writeFile("ta/Variables.xml", "<VariableList/>");
  std::string settings = "<Settings><SaveInfomation><seveMax>" + std::to_string(slots) +
                         "</seveMax><seveName>%chapter%</seveName><saveFailed>Not saved"
                         "</saveFailed></SaveInfomation>";
  if (!comforts.empty()) settings += "<Comforts>" + comforts + "</Comforts>";
  writeFile("ta/Settings.xml", settings + "</Settings>");
  writeFile("ta/start", kStory);
  // Edges off the grid of four, so that the small picture has mixed pixels to average.
  writeFile("ga/box.bmp", boxBmp(640, 480, kRed, 101, 203, 130, 59, kGreen));
  writeFile("ga/blue.bmp", solidBmp(640, 480, kBlue));
}

void noWait(int) {}

SDL_Surface* screen() { return static_cast<SDL_Surface*>(engineGet(EngineSlotScreen)); }

// The screen shrunk four times by the average of each square of 16 pixels, rounded.
std::vector<Rgb> shrunk(SDL_Surface* picture) {
  std::vector<Rgb> out;
  for (int y = 0; y < picture->h / 4; ++y) {
    for (int x = 0; x < picture->w / 4; ++x) {
      int sum[3] = {0, 0, 0};
      for (int j = 0; j < 4; ++j) {
        for (int i = 0; i < 4; ++i) {
          Rgb p = pixelAt(picture, 4 * x + i, 4 * y + j);
          sum[0] += p.r;
          sum[1] += p.g;
          sum[2] += p.b;
        }
      }
      out.push_back(Rgb{static_cast<Uint8>((sum[0] + 8) / 16),
                        static_cast<Uint8>((sum[1] + 8) / 16),
                        static_cast<Uint8>((sum[2] + 8) / 16)});
    }
  }
  return out;
}

std::vector<Rgb> pixelsOf(SDL_Surface* picture) {
  std::vector<Rgb> out;
  for (int y = 0; y < picture->h; ++y) {
    for (int x = 0; x < picture->w; ++x) out.push_back(pixelAt(picture, x, y));
  }
  return out;
}

std::vector<std::string> folderFiles() {
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(".")) {
    names.push_back(entry.path().filename().string());
  }
  std::sort(names.begin(), names.end());
  return names;
}

class SaveScreenTest : public ::testing::Test {
 protected:
  void start(int slots, const std::string& comforts = "<saveScreen/>") {
    writeGame(slots, comforts);
    ASSERT_TRUE(play_.start());
  }
  void openMenu() {
    play_.press(SDLK_ESCAPE);
    play_.wait(1000);
    ASSERT_EQ(play_.scenarioState(), stateTopMenu);
  }
  // From the top menu to entry 0 (save) or 1 (load), and the frames that build what shows.
  void openSlots(int entry) {
    for (int i = 0; i <= entry; ++i) play_.press(SDLK_DOWN);
    play_.press(SDLK_RETURN);
    play_.frames(2);
  }
  SaveScreen* slots() const { return &readerComforts(play_.scenario())->slots; }
  std::string rowText(int row) const {
    TextBox* box = slots()->rows[row];
    if (box->hidden || !box->text) return "";
    return std::string(box->text, static_cast<size_t>(box->textBytes));
  }
  std::string heading() const {
    TextBox* box = slots()->heading;
    return box->hidden || !box->text ? ""
                                     : std::string(box->text, static_cast<size_t>(box->textBytes));
  }
  std::vector<std::string> rows() const { return {rowText(0), rowText(1), rowText(2)}; }

  PlayDriver play_;
};

// Without the element, or with other comforts alone, the menu keeps its plain lists and a save
// writes the same bytes as with the screen on, and no picture.
TEST_F(SaveScreenTest, OffTheMenuKeepsItsListsAndWritesNoPicture) {
  std::string saved[2];
  const char* comforts[] = {"", "<quickSave/>"};
  for (int off = 0; off < 2; ++off) {
    PlayDriver play;
    writeGame(3, comforts[off]);
    ASSERT_TRUE(play.start());
    play.press(SDLK_ESCAPE);
    play.wait(1000);
    play.press(SDLK_RETURN);  // nothing highlighted: the top menu stays
    play.press(SDLK_DOWN);
    play.press(SDLK_RETURN);
    play.frames(1);
    ASSERT_EQ(play.scenarioState(), stateSaveList) << off;
    EXPECT_EQ(play.scenario()->menuBox->lineCount, 3);
    EXPECT_FALSE(play.scenario()->menuBox->hidden);
    play.press(SDLK_DOWN);
    play.press(SDLK_RETURN);
    play.frames(1);
    EXPECT_EQ(play.scenarioState(), stateSaveList);
    EXPECT_EQ(folderFiles(), (std::vector<std::string>{"LocalSave00.xml", "ga", "ta"})) << off;
    saved[off] = readFile("LocalSave00.xml");
    play.quit();
    std::filesystem::remove("LocalSave00.xml");
    std::filesystem::remove("GlobalSave.xml");
  }
  EXPECT_EQ(saved[0], saved[1]);
  start(3);
  openMenu();
  openSlots(0);
  play_.press(SDLK_DOWN);
  play_.press(SDLK_RETURN);
  EXPECT_EQ(readFile("LocalSave00.xml"), saved[0]);
  EXPECT_TRUE(fileExists("LocalSave00.png"));
}

// The picture beside the save is the screen as it was before the menu dimmed it, shrunk by the
// box average; the screen of the slots shows it beside the slot's lines.
TEST_F(SaveScreenTest, TheSavedPictureIsTheUndimmedScreenShrunk) {
  start(3);
  play_.frames(2);
  std::vector<Rgb> expected = shrunk(screen());
  openMenu();
  openSlots(0);
  ASSERT_EQ(play_.scenarioState(), stateSlotScreen);
  play_.press(SDLK_DOWN);
  play_.press(SDLK_DOWN);
  play_.press(SDLK_RETURN);
  play_.frames(2);
  ASSERT_TRUE(fileExists("LocalSave01.xml"));
  SDL_Surface* file = IMG_Load("LocalSave01.png");
  ASSERT_NE(file, nullptr);
  EXPECT_EQ(file->w, 160);
  EXPECT_EQ(file->h, 120);
  EXPECT_EQ(pixelsOf(file), expected);
  // Shown in the second row at its place, undimmed, over the dimmed picture.
  TextBox* shown = slots()->pictures[1];
  EXPECT_FALSE(shown->hidden);
  for (int y : {0, 50, 119}) {
    for (int x : {0, 26, 30, 159}) {
      EXPECT_EQ(play_.screenPixel(shown->x + x, shown->y + y), pixelAt(file, x, y))
          << x << "," << y;
    }
  }
  SDL_FreeSurface(file);
  EXPECT_EQ(rowText(1), "2  Prologue\nOne");
  EXPECT_TRUE(slots()->pictures[0]->hidden);
}

// A slot shows its number and name, and with its picture the first line of its message; a save
// of an older game, with no picture, its number and name alone; an empty slot the empty text.
TEST_F(SaveScreenTest, ShowsTheHeadingTheNumbersNamesAndFirstMessageLines) {
  writeFile("LocalSave00.xml",
            "<LocalSave><MessageList type=\"sentence\"><message>First line\nSecond line"
            "</message></MessageList><saveName>Harbour</saveName></LocalSave>");
  std::vector<uint8_t> rgb(160 * 120 * 3, 200);
  char* png = nullptr;
  int size = 0;
  ASSERT_EQ(encodePng(rgb.data(), 160, 120, nullptr, &png, &size), 0);
  writeFile("LocalSave00.png", std::string(png, static_cast<size_t>(size)));
  std::free(png);
  writeFile("LocalSave01.xml",
            "<LocalSave><MessageList type=\"sentence\"><message>Old message</message>"
            "</MessageList><saveName>Old game</saveName></LocalSave>");
  start(3, "<saveScreen save=\"Write down\" load=\"Read back\"/>");
  openMenu();
  openSlots(1);
  EXPECT_EQ(heading(), "Read back   1/1");
  EXPECT_EQ(rows(),
            (std::vector<std::string>{"1  Harbour\nFirst line", "2  Old game", "3  -------"}));
  EXPECT_FALSE(slots()->pictures[0]->hidden);
  EXPECT_EQ(play_.screenPixel(slots()->pictures[0]->x + 5, slots()->pictures[0]->y + 5),
            (Rgb{200, 200, 200}));
  EXPECT_TRUE(slots()->pictures[1]->hidden);
  EXPECT_TRUE(play_.scenario()->menuBox->hidden);
  play_.press(SDLK_ESCAPE);
  play_.frames(1);
  EXPECT_EQ(play_.scenarioState(), stateTopMenu);
  EXPECT_FALSE(play_.scenario()->menuBox->hidden);
  EXPECT_TRUE(slots()->heading->hidden);
  EXPECT_TRUE(slots()->rows[0]->hidden);
  openSlots(0);
  EXPECT_EQ(heading(), "Write down   1/1");
}

// Left and Right, and the wheel, turn the pages round; Up and Down move through every slot and
// turn the page where they leave it.
TEST_F(SaveScreenTest, PagesTurnWithLeftRightAndTheWheel) {
  start(7);
  openMenu();
  openSlots(0);
  struct Step {
    const char* what;
    void (*act)(PlayDriver&);
    const char* heading;
    const char* firstRow;
    const char* lastRow;
  };
  const Step steps[] = {
      {"Right", [](PlayDriver& p) { p.press(SDLK_RIGHT); }, "Save   2/3", "4  -------",
       "6  -------"},
      {"wheel down", [](PlayDriver& p) { p.click(300, 300, SDL_BUTTON_WHEELDOWN); }, "Save   3/3",
       "7  -------", ""},
      {"Right round", [](PlayDriver& p) { p.press(SDLK_RIGHT); }, "Save   1/3", "1  -------",
       "3  -------"},
      {"Left round", [](PlayDriver& p) { p.press(SDLK_LEFT); }, "Save   3/3", "7  -------", ""},
      {"wheel up", [](PlayDriver& p) { p.click(300, 300, SDL_BUTTON_WHEELUP); }, "Save   2/3",
       "4  -------", "6  -------"},
  };
  for (const Step& step : steps) {
    step.act(play_);
    play_.frames(1);
    EXPECT_EQ(heading(), step.heading) << step.what;
    EXPECT_EQ(rowText(0), step.firstRow) << step.what;
    EXPECT_EQ(rowText(2), step.lastRow) << step.what;
  }
  // Down with nothing highlighted takes the page's first slot; Up from there turns the page back.
  play_.press(SDLK_DOWN);
  EXPECT_EQ(slots()->cursor, 3);
  EXPECT_EQ(slots()->rows[0]->highlight, 0);
  play_.press(SDLK_UP);
  EXPECT_EQ(slots()->cursor, 2);
  EXPECT_EQ(heading(), "Save   1/3");
  EXPECT_EQ(slots()->rows[2]->highlight, 0);
  // The pointer over a row highlights it, a click on it saves there.
  TextBox* row = slots()->rows[1];
  play_.move(row->x + 10, row->y + 10);
  EXPECT_EQ(slots()->cursor, 1);
  EXPECT_EQ(slots()->rows[2]->highlight, -1);
  play_.click(row->x + 10, row->y + 10);
  play_.frames(1);
  EXPECT_TRUE(fileExists("LocalSave01.xml"));
  EXPECT_TRUE(fileExists("LocalSave01.png"));
  EXPECT_EQ(rowText(1), "2  Prologue\nOne");
}

// Loading from the screen brings the saved stop back behind it, as the menu's list does.
TEST_F(SaveScreenTest, LoadingBringsTheSavedStopBack) {
  start(3);
  openMenu();
  openSlots(0);
  play_.press(SDLK_DOWN);
  play_.press(SDLK_RETURN);
  play_.press(SDLK_ESCAPE);
  play_.frames(1);
  play_.press(SDLK_ESCAPE);
  play_.wait(1000);
  play_.press(SDLK_SPACE);
  ASSERT_EQ(messageText(play_.scenario()->script), std::string("Two"));
  openMenu();
  openSlots(1);
  EXPECT_EQ(rowText(0), "1  Prologue\nOne");
  play_.press(SDLK_DOWN);
  play_.press(SDLK_RETURN);
  play_.frames(2);
  EXPECT_EQ(play_.scenarioState(), stateSlotScreen);
  EXPECT_EQ(messageText(play_.scenario()->script), std::string("One"));
  play_.press(SDLK_ESCAPE);
  play_.frames(1);
  play_.press(SDLK_ESCAPE);
  play_.wait(1000);
  EXPECT_EQ(play_.scenarioState(), stateWaitReader);
  EXPECT_EQ(play_.screenPixel(110, 210), kGreen);
}

// A picture that cannot be written leaves the save written and the slot shown by its name; a
// save that cannot be written keeps both old files and says so on its row.
TEST_F(SaveScreenTest, AFailedPictureKeepsTheSaveAndAFailedSaveKeepsBothFiles) {
  std::filesystem::create_directory("LocalSave00.png");  // no picture can stand there
  writeFile("LocalSave01.xml", "<LocalSave><saveName>Kept</saveName></LocalSave>");
  writeFile("LocalSave01.png", "old picture");
  start(3);
  openMenu();
  openSlots(0);
  play_.press(SDLK_DOWN);
  play_.press(SDLK_RETURN);
  play_.frames(1);
  EXPECT_TRUE(fileExists("LocalSave00.xml"));
  EXPECT_TRUE(std::filesystem::is_directory("LocalSave00.png"));
  EXPECT_EQ(rowText(0), "1  Prologue");
  EXPECT_TRUE(slots()->pictures[0]->hidden);
  failSaveFileStep(SaveStepWrite);
  play_.press(SDLK_DOWN);
  play_.press(SDLK_RETURN);
  failSaveFileStep(SaveStepNone);
  play_.frames(1);
  EXPECT_EQ(readFile("LocalSave01.xml"), "<LocalSave><saveName>Kept</saveName></LocalSave>");
  EXPECT_EQ(readFile("LocalSave01.png"), "old picture");
  EXPECT_EQ(rowText(1), "2  Not saved");
  play_.wait(2100);
  EXPECT_EQ(rowText(1), "2  Kept");
  EXPECT_EQ(play_.scenarioState(), stateSlotScreen);
}

// Short of memory or of a library at any point of keeping the picture, saving and turning the
// page, the screen loses at most a picture or a line, and the play goes on.
TEST_F(SaveScreenTest, ShortMemoryLosesAPictureOrALineAndThePlayGoesOn) {
  start(4);
  openMenu();
  openSlots(0);
  play_.press(SDLK_DOWN);
  setIdleWaitFunction(noWait);
  FaultsOff faultsOff;
  LayerManager* manager = static_cast<LayerManager*>(engineGet(EngineSlotLayerManager));
  forEachFault([&](FaultSource source, FaultMode mode) {
    SweepResult result = sweepFaults(
        source, mode,
        [&](long) {
          keepMenuPicture(slots(), manager);
          play_.press(SDLK_RETURN);
          play_.press(SDLK_RIGHT);
          play_.press(SDLK_LEFT);
        },
        [&](long nth, bool) {
          ASSERT_EQ(play_.scenarioState(), stateSlotScreen)
              << faultSourceName(source) << " " << nth << " " << faultModeName(mode);
          ASSERT_EQ(slots()->cursor, 0);
        });
    EXPECT_TRUE(result.finished) << faultSourceName(source) << " " << faultModeName(mode);
    EXPECT_GT(result.failedRuns, 10) << faultSourceName(source) << " " << faultModeName(mode);
  });
  setIdleWaitFunction(nullptr);
  keepMenuPicture(slots(), manager);
  play_.press(SDLK_RETURN);
  play_.frames(1);
  EXPECT_EQ(rowText(0).substr(0, 11), "1  Prologue");
  EXPECT_TRUE(fileExists("LocalSave00.png"));
  play_.press(SDLK_ESCAPE);
  play_.frames(1);
  play_.press(SDLK_ESCAPE);
  play_.wait(1000);
  play_.press(SDLK_SPACE);
  EXPECT_TRUE(play_.running());
  EXPECT_EQ(play_.scenarioState(), stateWaitReader);
}

// With the confirm comfort the screen asks before it overwrites or loads a slot that holds a
// save, as the menu's lists do: no keeps the file and the story, yes acts. An empty slot is
// saved into at once.
TEST_F(SaveScreenTest, WithConfirmAFullSlotIsOverwrittenOrLoadedOnlyAfterAYes) {
  start(3, "<saveScreen/><confirm/>");
  openMenu();
  openSlots(0);
  play_.frames(1);  // the screen's first frame reads no key
  play_.press(SDLK_DOWN);
  play_.press(SDLK_RETURN);
  play_.frames(2);
  ASSERT_EQ(play_.scenarioState(), stateSlotScreen);
  const std::string first = readFile("LocalSave00.xml");
  ASSERT_FALSE(first.empty());
  play_.press(SDLK_ESCAPE);
  play_.frames(1);
  play_.press(SDLK_ESCAPE);
  play_.wait(1000);
  play_.press(SDLK_SPACE);
  ASSERT_STREQ(messageText(play_.scenario()->script), "Two");
  openMenu();
  openSlots(0);
  play_.frames(1);  // the screen's first frame reads no key
  play_.press(SDLK_DOWN);
  play_.press(SDLK_RETURN);
  ASSERT_EQ(play_.scenarioState(), stateConfirm);
  play_.press(SDLK_ESCAPE);  // no
  EXPECT_EQ(play_.scenarioState(), stateSlotScreen);
  EXPECT_EQ(readFile("LocalSave00.xml"), first);
  play_.press(SDLK_RETURN);
  ASSERT_EQ(play_.scenarioState(), stateConfirm);
  play_.press(SDLK_LEFT);
  play_.press(SDLK_RETURN);  // yes
  play_.frames(2);
  EXPECT_EQ(play_.scenarioState(), stateSlotScreen);
  EXPECT_NE(readFile("LocalSave00.xml"), first);
  // Loading the slot back asks too; no leaves the story at "Two".
  play_.press(SDLK_ESCAPE);
  play_.frames(2);
  openSlots(1);
  play_.frames(1);
  play_.press(SDLK_DOWN);
  play_.press(SDLK_RETURN);
  ASSERT_EQ(play_.scenarioState(), stateConfirm);
  play_.press(SDLK_ESCAPE);
  EXPECT_EQ(play_.scenarioState(), stateSlotScreen);
  EXPECT_STREQ(messageText(play_.scenario()->script), "Two");
}

// Keys typed while the screen comes up write no slot with the confirm comfort on; without it the
// third Down already highlights the first slot, and Return saves into it.
TEST_F(SaveScreenTest, WithConfirmKeysTypedAheadWriteNoSlot) {
  for (bool confirm : {false, true}) {
    SCOPED_TRACE(confirm);
    std::filesystem::remove("LocalSave00.xml");
    start(3, confirm ? "<saveScreen/><confirm/>" : "<saveScreen/>");
    openMenu();
    play_.press(SDLK_DOWN);
    play_.press(SDLK_RETURN);  // SAVE: the screen comes up over the next two frames
    for (SDLKey key : {SDLK_DOWN, SDLK_DOWN, SDLK_DOWN, SDLK_RETURN}) play_.press(key);
    play_.frames(2);
    EXPECT_EQ(fileExists("LocalSave00.xml"), !confirm);
    play_.quit();
  }
}

}  // namespace
