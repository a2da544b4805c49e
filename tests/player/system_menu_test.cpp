// The system menu played through the scripted driver: opened with Escape, a right click or
// Ctrl+click over a message or a choice list, moved through with keys and the pointer, and
// used to save, load and read the credit text.
#include "player/system_menu.h"

#include <SDL/SDL_ttf.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "core/engine_context.h"
#include "play/play_driver.h"
#include "player/scenario_task.h"
#include "presentation/layer_manager.h"
#include "presentation/text_box.h"
#include "script/containers.h"
#include "script/execution.h"
#include "script/script_context.h"
#include "script/text_buffer.h"
#include "support/files.h"
#include "support/images.h"

namespace {

constexpr Rgb kRed{255, 0, 0};
constexpr Rgb kBlue{0, 0, 255};

const char* kLayers = R"(<LayerList>
  <Layer><name>bg</name><priority>0</priority>
    <x>0</x><y>0</y><width>640</width><height>480</height></Layer>
</LayerList>)";

const char* kVariables = R"(<VariableList>
  <variable type="local">score</variable>
  <variable type="global">plays</variable>
</VariableList>)";

// Each "@" line is one stop for the reader, with the full stop left out of the text: "@One." reads
// as "One". Picture, score and music differ between Two and Three, so a load that misses one of
// them shows. From One, four steps pass Two, Three and Pick and end at the choice list.
const char* kStory =
    "#bg red.bmp\n"
    "#chapter Prologue\n"
    "@One.\n"
    "#bg blue.bmp\n"
    "#variable score=5\n"
    "#music calm.ogg\n"
    "@Two.\n"
    "#variable score=9\n"
    "#music storm.ogg\n"
    "#bg red.bmp\n"
    "#chapter Later\n"
    "@Three.\n"
    "@Pick.\n"
    "!\n"
    "North,north\n"
    "South,south\n"
    "!\n"
    "#label north\n"
    "@Went north.\n"
    "#label south\n"
    "@Went south.\n";

// A game of one layer, two pictures and the story; the settings give slotCount slots and a
// save name of the chapter alone.
void writeGame(int slotCount = 3, const char* story = kStory) {
  writeFile("ta/Layers.xml", kLayers);
  writeFile("ta/Variables.xml", kVariables);
  // The name pattern holds only the chapter, so a slot saved under Prologue must read exactly
  // "Prologue". The newline in the credit message makes it two lines in the box.
  writeFile("ta/Settings.xml", "<Settings><SaveInfomation><seveMax>" + std::to_string(slotCount) +
                                   "</seveMax><seveName>%chapter%</seveName></SaveInfomation>"
                                   "<creditMessage>Made by us\nThanks</creditMessage></Settings>");
  writeFile("ta/start", story);
  writeFile("ga/red.bmp", solidBmp(640, 480, kRed));
  writeFile("ga/blue.bmp", solidBmp(640, 480, kBlue));
}

// Googletest builds a new fixture for each test, so no menu state carries over. The driver member
// is constructed before SetUp writes the game; the files are needed only once a test calls
// start(), and the accessors below read through the scenario, so they come after it too.
class SystemMenu : public ::testing::Test {
 protected:
  void SetUp() override { writeGame(); }

  void start() {
    // ASSERT_ macros return from the enclosing function, which must be void; that is why the
    // helpers that check return nothing.
    ASSERT_TRUE(play_.start());
    ASSERT_NE(play_.scenario(), nullptr);
  }
  // Opens the menu with Escape and lets the fade end.
  void openMenu() {
    play_.press(SDLK_ESCAPE);
    // The wait covers both the frame that leaves stateOpenMenu and the whole fade-in, during which
    // keys are dropped.
    play_.wait(1000);
    ASSERT_EQ(play_.scenarioState(), stateTopMenu);
  }
  // From the top menu into the slot list of entry 0 (save) or 1 (load); the list is built
  // in the frame after the click.
  void openSlotList(int entry) {
    // The height is worked out from the lines now in the box, so the top menu must be showing;
    // after the next frame the same box holds the slots instead.
    play_.click(15, lineMiddle(menu(), entry));
    play_.frames(1);
  }
  // In a slot list just opened: takes slot 0 with Down and Return and lets the list be built
  // again.
  void takeFirstSlot() {
    // Relies on a fresh list having its cursor at -1, from which Down goes to 0. Called again on
    // the same list it would take another slot, since the cursor survives a rebuild.
    play_.press(SDLK_DOWN);
    play_.press(SDLK_RETURN);
    play_.frames(1);
  }
  // Back to the top menu when in a list, then closed, and the fade let end.
  void closeMenu() {
    // One Escape is enough because every list lies one level below the top menu. The extra frame
    // lets the top menu be built before the second Escape, which starts the fade.
    if (play_.scenarioState() != stateTopMenu) {
      play_.press(SDLK_ESCAPE);
      play_.frames(1);
    }
    ASSERT_EQ(play_.scenarioState(), stateTopMenu);
    play_.press(SDLK_ESCAPE);
    ASSERT_EQ(play_.scenarioState(), stateMenuFadeOut);
    play_.wait(1000);
  }

  TextBox* menu() const { return play_.scenario()->menuBox; }
  TextBox* messageBox() const { return play_.scenario()->messageBox; }
  int cursor() const { return play_.scenario()->menuCursor; }
  std::string message() const { return messageText(play_.scenario()->script); }
  int score() const {
    return entryNumber(dictionaryFind(play_.scenario()->script->variables, "score", true));
  }
  int lineMiddle(const TextBox* box, int i) const {
    int top = box->y;
    for (int j = 0; j < i; ++j) top += box->lines[j]->h;
    return top + box->lines[i]->h / 2;
  }
  // The box keeps its lines as drawn surfaces rather than strings, so tests recognise a line by
  // comparing its width with that of the expected text in the same font.
  int textWidth(const char* text) const {
    auto* manager = static_cast<LayerManager*>(engineGet(EngineSlotLayerManager));
    int width = 0, height = 0;
    TTF_SizeUTF8(manager->font, text, &width, &height);
    return width;
  }
  void readOn(int stops) {
    for (int i = 0; i < stops; ++i) play_.press(SDLK_SPACE);
  }

  PlayDriver play_;
};

TEST_F(SystemMenu, OpensDimmedWithItsThreeEntriesAndIgnoresInputDuringTheFade) {
  start();
  EXPECT_EQ(play_.screenPixel(620, 460), kRed);
  play_.press(SDLK_ESCAPE);
  EXPECT_EQ(play_.scenarioState(), stateOpenMenu);
  play_.frames(1);
  EXPECT_EQ(play_.scenarioState(), stateMenuFadeIn);
  // Had these keys been kept until the fade ended, Down would have moved the cursor to 0 and
  // Return would have opened the save list; the state and the cursor of -1 below rule out both.
  play_.press(SDLK_DOWN);
  play_.press(SDLK_RETURN);
  play_.wait(1000);
  EXPECT_EQ(play_.scenarioState(), stateTopMenu);
  EXPECT_EQ(cursor(), -1);
  EXPECT_EQ(menu()->hidden, 0);
  EXPECT_EQ(messageBox()->hidden, 1);
  ASSERT_EQ(menu()->lineCount, 3);
  EXPECT_EQ(menu()->lines[0]->w, textWidth("SAVE"));
  EXPECT_EQ(menu()->lines[2]->w, textWidth("CREDIT"));
  Rgb dimmed = play_.screenPixel(620, 460);  // outside the menu box: the dimmed picture
  // The red of 255 drops to about 155, some 61 percent; the tolerance accepts 153 to 157, leaving
  // room for rounding in the blend.
  EXPECT_NEAR(dimmed.r, 155, 2);
  EXPECT_EQ(dimmed.g, 0);
  EXPECT_EQ(play_.windowPixel(620, 460), dimmed);
}

TEST_F(SystemMenu, OpensWithARightClickOrCtrlClickToo) {
  start();
  play_.click(300, 300, SDL_BUTTON_RIGHT);
  EXPECT_EQ(play_.scenarioState(), stateOpenMenu);
  play_.wait(1000);
  closeMenu();
  EXPECT_EQ(play_.scenarioState(), stateWaitReader);
  play_.click(300, 300, SDL_BUTTON_LEFT, KMOD_LCTRL);
  EXPECT_EQ(play_.scenarioState(), stateOpenMenu);
  // Neither gesture may also count as reading on, so the story still stands at its first message.
  EXPECT_EQ(message(), "One");
}

TEST_F(SystemMenu, TopMenuMovesLikeAnyList) {
  start();
  openMenu();
  play_.press(SDLK_RETURN);  // nothing highlighted: nothing happens
  EXPECT_EQ(play_.scenarioState(), stateTopMenu);
  // From -1, Up goes to the last entry, 2, and Down from there wraps round to 0.
  play_.press(SDLK_UP);
  EXPECT_EQ(cursor(), 2);
  EXPECT_EQ(menu()->highlight, 2);
  play_.press(SDLK_DOWN);
  EXPECT_EQ(cursor(), 0);
  play_.move(15, lineMiddle(menu(), 1));
  EXPECT_EQ(cursor(), 1);
  EXPECT_EQ(menu()->highlight, 1);
  play_.move(600, 450);  // off the entries: the highlight stays
  EXPECT_EQ(cursor(), 1);
  EXPECT_EQ(menu()->highlight, 1);
  // The cursor is 1 when the menu closes. Had it been kept, Down after reopening would give 2
  // instead of 0.
  closeMenu();
  openMenu();
  play_.press(SDLK_DOWN);
  EXPECT_EQ(cursor(), 0);  // a new top menu starts with nothing highlighted
}

TEST_F(SystemMenu, CancelGoesBackOneLevelThenClosesWithAFade) {
  start();
  openMenu();
  openSlotList(0);
  EXPECT_EQ(play_.scenarioState(), stateSaveList);
  // Three slots and three top entries give the same count, so it is the state that tells the two
  // lists apart.
  EXPECT_EQ(menu()->lineCount, 3);
  play_.press(SDLK_ESCAPE);
  // Cancelling only sets the state; the entries are replaced in the following frame.
  EXPECT_EQ(play_.scenarioState(), stateBuildTopMenu);
  play_.frames(1);
  EXPECT_EQ(play_.scenarioState(), stateTopMenu);
  EXPECT_EQ(menu()->lineCount, 3);
  play_.click(300, 300, SDL_BUTTON_RIGHT);
  EXPECT_EQ(play_.scenarioState(), stateMenuFadeOut);
  play_.press(SDLK_SPACE);  // ignored during the fade
  play_.wait(1000);
  EXPECT_EQ(play_.scenarioState(), stateWaitReader);
  EXPECT_EQ(menu()->hidden, 1);
  EXPECT_EQ(messageBox()->hidden, 0);
  EXPECT_EQ(play_.screenPixel(620, 460), kRed);
  EXPECT_EQ(message(), "One");
  play_.press(SDLK_SPACE);
  EXPECT_EQ(message(), "Two");
}

TEST_F(SystemMenu, TheCreditTextShowsAndAnyAnswerLeadsBack) {
  start();
  openMenu();
  play_.click(15, lineMiddle(menu(), 2));
  EXPECT_EQ(play_.scenarioState(), stateCredit);
  ASSERT_EQ(menu()->lineCount, 2);
  EXPECT_EQ(menu()->lines[0]->w, textWidth("Made by us"));
  // Moving is no answer, so the credit stays. The click that follows counts although it lands away
  // from the text.
  play_.press(SDLK_DOWN);
  EXPECT_EQ(play_.scenarioState(), stateCredit);
  play_.click(600, 450);
  EXPECT_EQ(play_.scenarioState(), stateBuildTopMenu);
}

TEST_F(SystemMenu, SavingShowsTheNewNameAndASecondReturnSavesAgain) {
  start();
  openMenu();
  openSlotList(0);
  play_.press(SDLK_RETURN);  // no slot highlighted yet
  EXPECT_FALSE(std::filesystem::exists("LocalSave00.xml"));
  // Two steps take the cursor from -1 to 0 to 1, hence the file numbered 01.
  play_.press(SDLK_DOWN);
  play_.press(SDLK_DOWN);
  play_.press(SDLK_RETURN);
  ASSERT_TRUE(std::filesystem::exists("LocalSave01.xml"));
  play_.frames(1);  // the list is rebuilt
  EXPECT_EQ(play_.scenarioState(), stateSaveList);
  EXPECT_EQ(cursor(), 1);
  // The rebuild drops the highlight but keeps the cursor at 1, so the later Return saves the same
  // slot without another Down.
  EXPECT_EQ(menu()->highlight, -1);
  EXPECT_EQ(menu()->lines[1]->w, textWidth("Prologue"));
  EXPECT_EQ(menu()->lines[0]->w, textWidth("-------"));
  // With the file gone, its return can only come from a second save.
  std::filesystem::remove("LocalSave01.xml");
  play_.press(SDLK_RETURN);
  EXPECT_TRUE(std::filesystem::exists("LocalSave01.xml"));
}

// A plain TEST, because the fixture would write a game with three slots; it needs its own suite
// name, as googletest does not allow TEST and TEST_F in one suite.
TEST(SystemMenuSlots, NoSlotsGiveAnEmptyListInWhichNothingIsSaved) {
  writeGame(0);
  PlayDriver play;
  ASSERT_TRUE(play.start());
  play.press(SDLK_ESCAPE);
  play.wait(1000);
  play.press(SDLK_DOWN);
  play.press(SDLK_RETURN);
  play.frames(1);
  EXPECT_EQ(play.scenarioState(), stateSaveList);
  EXPECT_EQ(play.scenario()->menuBox->lineCount, 0);
  play.press(SDLK_DOWN);
  play.press(SDLK_RETURN);
  play.click(15, 15);
  // rfind with position 0 matches only at the start of the name, so npos means the file is no
  // save.
  for (const auto& file : std::filesystem::directory_iterator(".")) {
    EXPECT_EQ(file.path().filename().string().rfind("LocalSave", 0), std::string::npos);
  }
}

TEST_F(SystemMenu, LoadingBringsBackThePictureTheTextAndTheNextStop) {
  start();
  readOn(1);
  ASSERT_EQ(message(), "Two");
  ASSERT_EQ(score(), 5);
  openMenu();
  openSlotList(0);
  takeFirstSlot();
  closeMenu();
  // Moves the story past the save, to a red picture and a score of 9, so that blue and 5 after the
  // load can only come from the slot.
  readOn(1);
  ASSERT_EQ(message(), "Three");
  ASSERT_EQ(score(), 9);
  ASSERT_EQ(play_.screenPixel(620, 460), kRed);
  openMenu();
  openSlotList(1);
  EXPECT_EQ(play_.scenarioState(), stateLoadList);
  EXPECT_EQ(menu()->lines[0]->w, textWidth("Prologue"));
  play_.click(15, lineMiddle(menu(), 0));
  play_.frames(2);
  // The menu stays open over the loaded picture, dimmed.
  EXPECT_EQ(play_.scenarioState(), stateLoadList);
  EXPECT_NEAR(play_.screenPixel(620, 460).b, 155, 2);
  EXPECT_EQ(message(), "Two");
  EXPECT_EQ(score(), 5);
  EXPECT_STREQ(textBufferData(play_.scenario()->script->statusTexts[StatusMusic]), "calm.ogg");
  EXPECT_STREQ(textBufferData(play_.scenario()->script->chapterName), "Prologue");
  closeMenu();
  EXPECT_EQ(play_.scenarioState(), stateWaitReader);
  EXPECT_EQ(play_.screenPixel(620, 460), kBlue);
  EXPECT_EQ(play_.windowPixel(620, 460), kBlue);
  // The story never moved the message window, so the load keeps it whole.
  EXPECT_EQ((std::vector<int>{messageBox()->x, messageBox()->y, messageBox()->width,
                              messageBox()->height}),
            (std::vector<int>{0, 0, 640, 480}));
  EXPECT_EQ(messageBox()->lineCount, 1);
  EXPECT_EQ(messageBox()->lines[0]->w, textWidth("Two"));
  // Reading resumes from the saved place: the stop after Two is Three again, though the story had
  // already reached it before the load.
  readOn(1);
  EXPECT_EQ(message(), "Three");
}

TEST_F(SystemMenu, ASaveTakenAtAChoiceListLoadsBackToTheChoice) {
  start();
  readOn(4);
  ASSERT_EQ(play_.scenario()->script->messageKind, MessageSelect);
  play_.press(SDLK_DOWN);
  ASSERT_EQ(messageBox()->highlight, 0);
  openMenu();
  openSlotList(0);
  takeFirstSlot();
  closeMenu();
  // The choice list the menu was opened from keeps its highlight.
  EXPECT_EQ(play_.scenarioState(), stateChoice);
  // The choice list has a cursor of its own, apart from menuCursor, so moving through the menu
  // leaves it at 0.
  EXPECT_EQ(play_.scenario()->choiceCursor, 0);
  EXPECT_EQ(messageBox()->highlight, 0);
  play_.press(SDLK_RETURN);
  ASSERT_EQ(message(), "Went north");
  openMenu();
  openSlotList(1);
  takeFirstSlot();
  closeMenu();
  EXPECT_EQ(play_.scenarioState(), stateChoice);
  // A loaded choice starts with nothing highlighted, unlike one the menu merely covered. Up from
  // -1 therefore lands on the last choice, South.
  EXPECT_EQ(play_.scenario()->choiceCursor, -1);
  EXPECT_EQ(messageBox()->lineCount, 2);
  play_.press(SDLK_UP);
  play_.press(SDLK_RETURN);
  EXPECT_EQ(message(), "Went south");
}

// The slot has no file behind it, yet the menu stays usable and the story is left at the same
// message, picture included.
TEST_F(SystemMenu, LoadingAnEmptySlotRunsTheLastBlockAgain) {
  start();
  openMenu();
  openSlotList(1);
  takeFirstSlot();
  closeMenu();
  EXPECT_EQ(play_.scenarioState(), stateWaitReader);
  EXPECT_EQ(message(), "One");
  EXPECT_EQ(play_.screenPixel(620, 460), kRed);
}

}  // namespace
