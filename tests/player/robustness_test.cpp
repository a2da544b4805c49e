// Broken games played as a reader plays them: every document malformed, random bytes in place
// of files and archives, archives cut short or swollen, pictures and music that are not,
// scenarios built to exhaust the engine, and saves with every field missing or of the wrong
// kind. Each game runs in a child process of its own through the scripted driver: it starts,
// reads a few stops, opens the system menu, closes it and quits, and must end with status 0
// within its time and, outside the sanitizer build, below 512 MiB of peak memory. A case that
// crashes, hangs or leaks fails alone and says how.
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <functional>
#include <iostream>
#include <ostream>
#include <random>
#include <string>
#include <vector>

#include "game_media.h"
#include "play/play_driver.h"
#include "play/png_writer.h"
#include "player/scenario_task.h"
#include "reader_steps.h"
#include "support/child_process.h"
#include "support/files.h"
#include "support/gzip_builder.h"
#include "support/images.h"
#include "support/tar_builder.h"

namespace {

#if defined(__SANITIZE_ADDRESS__)
// GCC announces AddressSanitizer with a macro and Clang through __has_feature. That test is nested
// under defined(__has_feature), because a compiler without it could not parse the call in a shared
// condition.
constexpr bool kSanitized = true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
constexpr bool kSanitized = true;
#else
constexpr bool kSanitized = false;
#endif
#else
constexpr bool kSanitized = false;
#endif

// The time one game may take from its start to its end. Each of these games takes a few
// seconds at most once the engine bounds what the input can cost; one that has not ended by
// then has left the reader before a window that does not answer, which is what these games
// are for. A sanitizer build runs several times slower.
constexpr unsigned kCaseSeconds = kSanitized ? 120 : 20;
// Counted in KiB like ChildResult's peakMemory, so the two compare directly: 512 * 1024 = 524288.
constexpr long kMemoryLimitKiB = 512L * 1024;

// MalformedLayers keeps the first 80 characters of this text, which end just after the first
// opening x tag, so not even one layer is complete. An edit near the start moves that cut.
const char* const kLayers =
    "<?xml version=\"1.0\"?>\n<LayerList>"
    "<Layer><name>bg</name><priority>0</priority><x>0</x><y>0</y><width>640</width>"
    "<height>480</height></Layer>"
    "<Layer><name>chara</name><priority>10</priority><x>200</x><y>100</y><width>40</width>"
    "<height>40</height></Layer></LayerList>\n";
const char* const kVariables =
    "<VariableList><variable type=\"local\">score</variable>"
    "<variable type=\"global\">plays</variable></VariableList>\n";
const char* const kSettings =
    "<Settings><SaveInfomation><seveMax>3</seveMax></SaveInfomation></Settings>\n";
// Frames a and b name each other as next, so the animation never ends by itself.
// MalformedAnimation keeps 60 characters, which end inside the first wait, after its digit 1.
const char* const kAnimation =
    "<ImageTransition><Frame id='a'><image>red.bmp</image><wait>100</wait><next>b</next>"
    "</Frame><Frame id='b'><image>blue.bmp</image><wait>100</wait><next>a</next></Frame>"
    "</ImageTransition>\n";
// Several cases put their own lines in front of this story and jump to its label left, so that
// label must stay.
const char* const kStory =
    "#bg red.bmp\n#chara anim.xml\n#title Broken\n#music theme.ogg\n#sound click.wav\n"
    "@Hello.\n#variable score=score+1\n!\nLeft,left\nRight,right\n!\n"
    "#label left\n@Left.\n#mix\n@After the fade.\n#label right\n@Right.\n";

// The standard fixes the output of mt19937 for a given seed, so a case gets the same bytes on each
// run and a failure can be repeated. The callers pass different seeds, so no two cases share their
// noise.
std::string randomBytes(size_t count, unsigned seed) {
  std::mt19937 random(seed);
  std::string bytes(count, '\0');
  for (char& c : bytes) c = static_cast<char>(random() & 0xff);
  return bytes;
}

// The members of a game's archive folder as they are written.
std::vector<TarMember> membersOf(const std::string& folder) {
  // The folder is read flat, by file name only, and directory_iterator gives no fixed order. The
  // order of members in a tar made from this list can therefore differ between machines.
  std::vector<TarMember> members;
  for (const auto& entry : std::filesystem::directory_iterator(folder)) {
    members.emplace_back(entry.path().filename().string(), readFile(entry.path().string()));
  }
  return members;
}

// Puts an archive's folder into a tar file of the same name, as the transform says.
void replaceByTar(const std::string& folder,
                  const std::function<std::string(std::vector<TarMember>)>& tar) {
  // The members must be in memory before the folder goes, and the folder must go before the write,
  // since a file cannot take the name of an existing directory.
  std::vector<TarMember> members = membersOf(folder);
  std::filesystem::remove_all(folder);
  writeFile(folder, tar(members));
}

// The game every case starts from: two layers, an animation, music, a sound, variables,
// settings, a choice and a crossfade.
void writeGoodGame() {
  // red.bmp is both the background and frame a of the animation, so a case that breaks this one
  // file reaches both uses. A case's own write step runs after this and replaces or removes what
  // it needs.
  writeFile("ta/Layers.xml", kLayers);
  writeFile("ta/Variables.xml", kVariables);
  writeFile("ta/Settings.xml", kSettings);
  writeFile("ta/start", kStory);
  writeFile("ga/red.bmp", solidBmp(640, 480, {255, 0, 0}));
  writeFile("ga/blue.bmp", solidBmp(40, 40, {0, 0, 255}));
  writeFile("ga/anim.xml", kAnimation);
  writeFile("ma/theme.ogg", toneOgg());
  writeFile("sa/click.wav", clickWav());
}

// A PNG whose header claims width x height pixels but whose data holds one row.
std::string claimingPng(uint32_t width, uint32_t height) {
  using namespace png_writer;
  std::string out = "\x89PNG\r\n\x1a\n";
  std::string header;
  putBig32(header, width);
  putBig32(header, height);
  // The length is given because the text holds zero bytes, at which a plain literal would end. The
  // bytes say 8 bits per channel and RGB colour, hence three bytes per pixel in the row below.
  header += std::string("\x08\x02\x00\x00\x00", 5);
  putChunk(out, "IHDR", header);
  // One filter byte, then three bytes per pixel. At a width of 60000 that is 180001 bytes, while
  // the 60000 rows the header claims would need about 10.8 billion.
  std::string row(1 + 3 * static_cast<size_t>(width), '\0');
  uLongf packedSize = compressBound(row.size());
  std::string packed(packedSize, '\0');
  compress2(reinterpret_cast<Bytef*>(packed.data()), &packedSize,
            reinterpret_cast<const Bytef*>(row.data()), row.size(), 9);
  // compress2 has put the real length into packedSize, which began as the worst case from
  // compressBound. Without the cut the chunk would carry trailing zeros.
  packed.resize(packedSize);
  putChunk(out, "IDAT", packed);
  putChunk(out, "IEND", "");
  return out;
}

// What each save of the broken-saves case holds, one per slot.
const std::vector<std::string>& brokenSaves() {
  // The position in this list is the slot number and gives the file name, so the 14 entries become
  // LocalSave00.xml to LocalSave13.xml. The write step and playAsAReader both take the count from
  // here, so a new entry needs no other change.
  static const std::vector<std::string> saves = {
      "",
      "<LocalSave/>",
      "<LocalSave><VariableList><variable>5</variable><variable name='score'/>"
      "<variable name='score'>abc</variable><variable name='score'>99999999999999999999"
      "</variable><variable name='score'><b>7</b></variable><variable name='nope'>1"
      "</variable></VariableList></LocalSave>",
      "<LocalSave><TextDatas><nowSeekNum>-5</nowSeekNum></TextDatas></LocalSave>",
      "<LocalSave><TextDatas><nowFileName>nope</nowFileName><nowSeekNum>1000000000"
      "</nowSeekNum></TextDatas></LocalSave>",
      "<LocalSave><TextDatas><nowSeekNum>2147483647</nowSeekNum><nowFileName>start"
      "</nowFileName><maskStatus>on</maskStatus><musicFileName>missing.ogg</musicFileName>"
      "<titleName><i>x</i></titleName></TextDatas></LocalSave>",
      "<LocalSave><TextBoxRect><x>-99999999</x><y>99999999</y><width>abc</width>"
      "<height><b>1</b></height></TextBoxRect><MessageList type='select'/></LocalSave>",
      "<LocalSave><MessageList type='select'><message>no label</message>"
      "<message label='left'/></MessageList></LocalSave>",
      "<LocalSave><MessageList type='weird'><message>x</message></MessageList>"
      "<LayerList><layer name='music'>x.ogg</layer><layer name='bg'>nothing.png</layer>"
      "<layer>face.png</layer><layer name='chara'><b/></layer></LayerList></LocalSave>",
      "<GlobalSave><VariableList><variable name='score'>3</variable></VariableList>"
      "</GlobalSave>",
      "<LocalSave nowFileName='start' nowSeekNum='3'><TextDatas nowSeekNum='4'/>"
      "<MessageList type='sentence' message='attribute'/></LocalSave>",
      "<LocalSave><MessageList type='sentence'><message>\xff\xfe</message></MessageList>"
      "</LocalSave>",
      "<LocalSave><MessageList type='sentence'><message>" + std::string(1 << 20, 'm') +
          "</message></MessageList><saveName>" + std::string(1 << 16, 'n') +
          "</saveName></LocalSave>",
      randomBytes(4096, 7),
  };
  return saves;
}

// Endless: the story runs on for ever without a stop, so there is no menu to open (what it
// would save is no stop the reader saw), but the window still answers its close button.
enum class Scenario { Runs, Absent, Either, Endless };

// The name also becomes part of the test's name, so it must be unique and made of letters, digits
// or underscores.
struct BrokenGame {
  const char* name;
  Scenario scenario;
  std::function<void()> write;  // changes the good game into the broken one
};

// Names are unique but priorities run from 0 to 254 and start again: layer 254 gets 254 and layer
// 255 gets 0. Each priority is thus shared by at least 392 layers.
std::string tooManyLayers() {
  std::string xml = "<LayerList>";
  for (int i = 0; i < 100000; ++i) {
    xml += "<Layer><name>l" + std::to_string(i) + "</name><priority>" + std::to_string(i % 255) +
           "</priority><x>0</x><y>0</y><width>8</width><height>8</height></Layer>";
  }
  return xml + "</LayerList>";
}

// A gzip entry at least 1,000 times smaller than what it inflates to.
std::string bomb(const std::string& head, size_t fill, const std::string& tail) {
  // The fill is spaces between head and tail, and deflate shrinks such a run by little more than
  // 1,000 times at best, hence level 9.
  std::string inflated = head + std::string(fill, ' ') + tail;
  std::string packed = gzipBytes(inflated, GzipOptions().withLevel(9));
  // With a fill of 32 MiB the packed form may take about 33,554 bytes. The write step runs in the
  // test process, not in the child, so a miss here ends the whole run instead of failing one case.
  if (packed.size() * 1000 > inflated.size()) std::abort();
  return packed;
}

// The last four bytes of a gzip stream state the inflated size, modulo 2^32. Set to 0xff they
// claim 4294967295 bytes, while the compressed data and its checksum stay correct.
std::string forgedTrailer(const std::string& data) {
  std::string packed = gzipBytes(data);
  for (size_t i = packed.size() - 4; i < packed.size(); ++i) packed[i] = '\xff';
  return packed;
}

// GoogleTest finds this by argument type when it prints a parameter. Without it the struct would
// be shown as raw bytes.
void PrintTo(const BrokenGame& game, std::ostream* out) { *out << game.name; }

const std::vector<BrokenGame>& brokenGames() {
  static const std::vector<BrokenGame> games = {
      {"MalformedLayers", Scenario::Absent,
       [] { writeFile("ta/Layers.xml", std::string(kLayers).substr(0, 80)); }},
      {"MalformedVariables", Scenario::Runs,
       [] { writeFile("ta/Variables.xml", "<VariableList><variable type='local'>score"); }},
      {"MalformedSettings", Scenario::Runs,
       [] { writeFile("ta/Settings.xml", "<Settings><SaveInfomation><seveMax>3</Save"); }},
      {"MalformedGlobalSave", Scenario::Runs,
       [] { writeFile("GlobalSave.xml", "<GlobalSave><VariableList><variable name="); }},
      {"MalformedAnimation", Scenario::Runs,
       [] { writeFile("ga/anim.xml", std::string(kAnimation).substr(0, 60)); }},
      {"RandomScenario", Scenario::Runs, [] { writeFile("ta/start", randomBytes(1 << 20, 1)); }},
      {"RandomImageArchive", Scenario::Runs,
       [] {
         std::filesystem::remove_all("ga");
         writeFile("ga", randomBytes(1 << 16, 2));
       }},
      {"RandomMusicArchive", Scenario::Runs,
       [] {
         std::filesystem::remove_all("ma");
         writeFile("ma", randomBytes(1 << 16, 3));
       }},
      {"RandomSoundArchive", Scenario::Runs,
       [] {
         std::filesystem::remove_all("sa");
         writeFile("sa", randomBytes(1 << 16, 4));
       }},
      {"RandomScenarioArchive", Scenario::Absent,
       [] {
         std::filesystem::remove_all("ta");
         writeFile("ta", randomBytes(1 << 16, 5));
       }},
      {"TarCutShort", Scenario::Either,
       [] {
         replaceByTar("ta", [](const std::vector<TarMember>& members) {
           std::string whole = makeTar(members);
           return whole.substr(0, whole.size() / 2 + 100);
         });
       }},
      {"TarOfAHundredThousandMembers", Scenario::Runs,
       [] {
         replaceByTar("ga", [](std::vector<TarMember> members) {
           for (int i = 0; i < 100000; ++i) members.emplace_back("m" + std::to_string(i), "");
           return makeTar(members);
         });
       }},
      {"GzipDocumentInflatingAThousandTimes", Scenario::Runs,
       [] {
         std::string layers = kLayers;
         size_t body = layers.find("<Layer>");
         writeFile("ta/Layers.xml", bomb(layers.substr(0, body), 8u << 20, layers.substr(body)));
       }},
      {"GzipScenarioInflatingAThousandTimes", Scenario::Runs,
       [] { writeFile("ta/start", bomb("", 32u << 20, kStory)); }},
      {"ForgedSizeTrailer", Scenario::Either,
       [] { writeFile("ta/Layers.xml", forgedTrailer(kLayers)); }},
      {"ForgedSizeTrailerOnAPicture", Scenario::Runs,
       [] {
         writeFile("ga/red.bmp", forgedTrailer(solidBmp(640, 480, {255, 0, 0})));
       }},
      {"ImageThatIsNotAnImage", Scenario::Runs,
       [] { writeFile("ga/red.bmp", "This is a letter, not a picture.\n"); }},
      {"PngClaimingSixtyThousandSquare", Scenario::Runs,
       [] { writeFile("ga/red.bmp", claimingPng(60000, 60000)); }},
      {"OggThatIsNot", Scenario::Runs, [] { writeFile("ma/theme.ogg", randomBytes(8192, 6)); }},
      {"TenMebibyteScenarioOnOneLine", Scenario::Runs,
       [] { writeFile("ta/start", "@" + std::string(10u << 20, 'x') + "." + kStory); }},
      {"MebibyteExpression", Scenario::Runs,
       [] {
         std::string sum;
         for (int i = 0; i < (1 << 19); ++i) sum += "1+";
         writeFile("ta/start",
                   "#variable score=" + sum + "1\n#ifjamp (" + sum + "1)>0,left\n" + kStory);
       }},
      {"TenThousandChoices", Scenario::Runs,
       [] {
         std::string choices = "!\n";
         for (int i = 0; i < 10000; ++i) choices += "Choice " + std::to_string(i) + ",left\n";
         writeFile("ta/start", "@Pick one.\n" + choices + "!\n" + kStory);
       }},
      {"AHundredThousandLayers", Scenario::Runs,
       [] { writeFile("ta/Layers.xml", tooManyLayers()); }},
      {"InvalidUtf8InTheScenario", Scenario::Runs,
       [] {
         writeFile("ta/start",
                   "#title \xc0\xaf\xed\xa0\x80\xff\n#chapter \x80\x81\n#bg \xff.png\n"
                   "#music \xfe.ogg\n#sound \xfd.wav\n@\xff\xfe\xc3(\xe2\x82 half %chapter%.\n"
                   "@" +
                       std::string(510, 'a') +
                       "\xe2\x82\xac.\n!\n\xff\xfe,\xfe\nok,left\n!\n"
                       "#label \xfe\n@Label.\n#jamp \xfe\n#load \xff\n" +
                       kStory);
       }},
      {"InvalidUtf8InEveryDocument", Scenario::Runs,
       [] {
         writeFile("ta/Variables.xml",
                   "<VariableList><variable type='local'>\xff\xfe"
                   "</variable></VariableList>");
         writeFile("ta/Settings.xml",
                   "<Settings><creditMessage>\xc0\xaf</creditMessage>"
                   "</Settings>");
         writeFile("GlobalSave.xml",
                   "<GlobalSave><VariableList><variable name='\xff'>1"
                   "</variable></VariableList></GlobalSave>");
         writeFile("LocalSave00.xml", "<LocalSave><saveName>\xed\xa0\x80</saveName></LocalSave>");
         writeFile("ga/anim.xml",
                   "<ImageTransition><Frame id='\xff'><image>red.bmp</image>"
                   "</Frame></ImageTransition>");
       }},
      {"JumpLoopWithMusic", Scenario::Endless,
       [] { writeFile("ta/start", "@Before.\n#label a\n#music x.ogg\n#jamp a\n"); }},
      {"ResetLoop", Scenario::Runs, [] { writeFile("ta/start", "@Before.\n#label a\n#reset\n"); }},
      {"AMillionLabels", Scenario::Runs,
       [] {
         std::string labels = "@Before.\n";
         for (int i = 0; i < 1000000; ++i) labels += "#label l" + std::to_string(i) + "\n";
         writeFile("ta/start", labels + "#jamp l999990\n");
       }},
      {"SavesWithEveryFieldMissingOrOfTheWrongKind", Scenario::Runs,
       [] {
         const auto& saves = brokenSaves();
         writeFile("ta/Settings.xml", "<Settings><SaveInfomation><seveMax>" +
                                          std::to_string(saves.size()) +
                                          "</seveMax></SaveInfomation></Settings>");
         for (size_t slot = 0; slot < saves.size(); ++slot) {
           char name[48];
           std::snprintf(name, sizeof name, "LocalSave%02zu.xml", slot);
           writeFile(name, saves[slot]);
         }
         writeFile("GlobalSave.xml",
                   "<GlobalSave><VariableList><variable name='plays'>"
                   "<b>1</b></variable><variable>2</variable><variable "
                   "name='plays'>-99999999999</variable></VariableList>"
                   "</GlobalSave>");
       }},
  };
  return games;
}

// Each step that can fail has its own non-zero status, so the parent can tell from the child's
// result how far the reader got.
enum ChildFailure {
  kStartFailed = 10,
  kNoScenario = 11,
  kScenarioUnexpected = 12,
  kMenuDidNotOpen = 13,
  kMenuDidNotClose = 14,
  kSlotNotReached = 15,
  kStillRunning = 16,
};

// The reader's part: a few stops, the menu (and every slot of the broken saves loaded from
// it), a few more stops, and the close button.
int playAsAReader(const BrokenGame& game) {
  PlayDriver play;
  if (!play.start()) return kStartFailed;
  play.press(SDLK_SPACE);
  play.press(SDLK_RETURN);
  bool present = play.scenario() != nullptr;
  if (game.scenario == Scenario::Endless) {
    if (!present) return kNoScenario;
    play.press(SDLK_ESCAPE);
    play.wait(1000);
    if (play.scenarioState() != stateAdvanceOn) return kScenarioUnexpected;
    play.quit();
    return play.running() ? kStillRunning : 0;
  }
  if (game.scenario == Scenario::Runs && !present) return kNoScenario;
  if (game.scenario == Scenario::Absent && present) return kScenarioUnexpected;
  if (present) {
    if (!openMenu(play)) return kMenuDidNotOpen;
    if (std::string(game.name) == "SavesWithEveryFieldMissingOrOfTheWrongKind") {
      for (size_t slot = 0; slot < brokenSaves().size(); ++slot) {
        if (!takeSlot(play, 1, static_cast<int>(slot))) return kSlotNotReached;
        play.press(SDLK_ESCAPE);
        play.frames(1);
      }
    }
    if (!closeMenu(play)) return kMenuDidNotClose;
  } else {
    play.press(SDLK_ESCAPE);
    play.wait(1000);
  }
  for (int i = 0; i < 3; ++i) {
    play.press(SDLK_DOWN);
    play.press(SDLK_RETURN);
    play.wait(1000);
  }
  play.quit();
  return play.running() ? kStillRunning : 0;
}

class BrokenGames : public ::testing::TestWithParam<BrokenGame> {};

// Both write steps run in the test process and in this order, since the case alters files the good
// game has just made. Only the play itself runs in the child.
TEST_P(BrokenGames, TheReaderCanOpenTheMenuAndQuit) {
  const BrokenGame& game = GetParam();
  writeGoodGame();
  game.write();
  ChildResult result = runInChild([&] { return playAsAReader(game); }, kCaseSeconds);
  // The status counts only if the child ended by itself, so both are asked. An expectation rather
  // than an assertion lets the peak memory be recorded and printed for a failed case too.
  EXPECT_TRUE(result.exited && result.status == 0) << describe(result, kCaseSeconds);
  RecordProperty("PeakMemoryKiB", std::to_string(result.peakMemory));
  std::cout << "peak memory of " << game.name << ": " << result.peakMemory / 1024 << " MiB\n";
  // AddressSanitizer's own bookkeeping adds to the peak, so the limit would say little about the
  // engine in such a build.
  if (!kSanitized) {
    EXPECT_LT(result.peakMemory, kMemoryLimitKiB);
  }
}

INSTANTIATE_TEST_SUITE_P(Robustness, BrokenGames, ::testing::ValuesIn(brokenGames()),
                         [](const ::testing::TestParamInfo<BrokenGame>& info) {
                           // Names the instance after its case instead of its index, so one game
                           // can be picked with a test filter.
                           return std::string(info.param.name);
                         });

}  // namespace
