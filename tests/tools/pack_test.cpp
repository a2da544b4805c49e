// The packer over small game folders written by each test: what it refuses, how it stores
// each file, and that the engine's own archive code reads every packed entry as its file.
// The archives are also taken apart here byte by byte, so that a header field or a stored
// entry that the engine would not look at is still held to its fixed value.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "pack_format.h"
#include "pack_game.h"
#include "resources/archive.h"
#include "resources/game_archive.h"
#include "resources/memory_source.h"
#include "support/archive_fixture.h"
#include "support/files.h"
#include "support/gzip_builder.h"

namespace {

namespace fs = std::filesystem;

const std::string kPng = std::string("\x89PNG\r\n\x1a\n", 8) + std::string(4000, 'p');
const std::string kJpeg = std::string("\xff\xd8\xff\xe0", 4) + std::string(4000, 'j');
const std::string kOgg = "OggS" + std::string(4000, 'o');
const std::string kText = "@Good morning.\n" + std::string(3000, ' ') + "@Good night.\n";

std::string noise(size_t size) {
  std::mt19937 generator(7);
  std::string bytes(size, '\0');
  for (char& byte : bytes) byte = static_cast<char>(generator() & 0xFF);
  return bytes;
}

// One member of a tar file as it is stored: its header block and its stored bytes.
struct RawMember {
  std::string header;
  std::string name;
  std::string stored;
};

std::vector<RawMember> rawMembers(const std::string& tar) {
  std::vector<RawMember> members;
  for (size_t at = 0; at + kTarBlock <= tar.size();) {
    std::string header = tar.substr(at, kTarBlock);
    std::string name = header.substr(0, kTarNameBytes).c_str();
    if (name.empty()) {
      at += kTarBlock;
      continue;
    }
    size_t size = std::stoul(header.substr(124, 11), nullptr, 8);
    members.push_back({header, name, tar.substr(at + kTarBlock, size)});
    at += kTarBlock + size + tarPadding(size);
  }
  return members;
}

// What the engine reads from the entry of the archive file or folder, or "<error N>".
std::string engineRead(const std::string& archiveName, const std::string& entry) {
  Archive* archive = openGameArchive(archiveName.c_str());
  if (!archive) return "<no archive>";
  std::string bytes = readEntry(archive, entry.c_str());
  archiveDestroy(archive);
  return bytes;
}

PackReport pack(int expected, const std::string& game = "game", const std::string& out = "out") {
  PackReport report;
  EXPECT_EQ(packGame(game, out, &report), expected);
  return report;
}

std::string joined(const std::vector<std::string>& lines) {
  std::string text;
  for (const std::string& line : lines) text += line + "\n";
  return text;
}

TEST(PackFormat, KnowsCompressedDataByItsSignatureAlone) {
  struct Case {
    std::string data;
    bool compressed;
  };
  const Case cases[] = {
      {kPng, true},     {kJpeg, true},
      {kOgg, true},     {gzipBytes("x"), true},
      {kText, false},   {std::string("\x89PNG\r\n\x1a", 7), false},  // a signature cut short
      {"xOggS", false},                                              // only at the start
      {"", false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(isCompressedAlready(c.data), c.compressed) << c.data.substr(0, 8);
  }
}

TEST(PackFormat, AGzipMemberRecordsNoTimeNameOrHost) {
  std::string member;
  ASSERT_TRUE(makeGzipMember(kText, &member));
  EXPECT_EQ(member.substr(0, 10), std::string("\x1f\x8b\x08\x00\x00\x00\x00\x00\x02\xff", 10));
  MemoryEntry entry{"start", reinterpret_cast<const unsigned char*>(member.data()),
                    static_cast<int>(member.size())};
  Archive* archive = openMemoryArchive(&entry, 1);
  ASSERT_NE(archive, nullptr);
  EXPECT_EQ(readEntry(archive, "start"), kText);
  archiveDestroy(archive);
}

TEST(PackGame, RefusesANameLongerThanAHeaderHoldsByNameAndWritesNothing) {
  const std::string longName(101, 'n');
  writeFile("game/ta/start", kText);
  writeFile("game/ga/" + std::string(100, 'f'), "fits");
  writeFile("game/ta/" + longName, "x");
  PackReport report = pack(PackRefused);
  ASSERT_EQ(report.errors.size(), 1u) << joined(report.errors);
  EXPECT_NE(report.errors[0].find("game/ta/" + longName + ": the name is 101 bytes long"),
            std::string::npos)
      << report.errors[0];
  EXPECT_FALSE(fs::exists("out"));
}

TEST(PackGame, ANameThatFillsTheWholeFieldIsFoundWhole) {
  const std::string name(100, 'f');
  writeFile("game/ga/" + name, kText);
  pack(PackDone);
  EXPECT_EQ(engineRead("out/ga", name), kText);
  EXPECT_EQ(rawMembers(readFile("out/ga")).at(0).header.substr(0, 100), name);
}

// Each file as the packer stores it (gzip member or the file's own bytes) and as the engine
// reads it back.
TEST(PackGame, CompressesAFileOnlyWhereThatMakesItSmaller) {
  struct Case {
    const char* name;
    std::string data;
    bool compressed;
  };
  const Case cases[] = {
      {"empty", "", false},     {"jpeg.jpg", kJpeg, false}, {"noise", noise(3000), false},
      {"ogg.ogg", kOgg, false}, {"png.png", kPng, false},   {"start", kText, true},
      {"tiny", "a", false},
  };
  for (const Case& c : cases) writeFile(std::string("game/ga/") + c.name, c.data);
  pack(PackDone);
  std::vector<RawMember> members = rawMembers(readFile("out/ga"));
  ASSERT_EQ(members.size(), std::size(cases));
  for (size_t i = 0; i < members.size(); ++i) {
    const Case& c = cases[i];
    EXPECT_EQ(members[i].name, c.name);
    if (c.compressed) {
      EXPECT_LT(members[i].stored.size(), c.data.size()) << c.name;
      EXPECT_EQ(members[i].stored.substr(0, 2), "\x1f\x8b") << c.name;
    } else {
      EXPECT_EQ(members[i].stored, c.data) << c.name;
    }
    EXPECT_EQ(engineRead("out/ga", c.name), c.data) << c.name;
  }
}

// A file that is a gzip member already is stored as it is: the engine inflates an entry once,
// and reads it as it reads the file in the folder.
TEST(PackGame, StoresAGzipMemberAsItIs) {
  const std::string member = gzipBytes(kText, GzipOptions().withName("start"));
  writeFile("game/ta/start", member);
  pack(PackDone);
  EXPECT_EQ(rawMembers(readFile("out/ta")).at(0).stored, member);
  EXPECT_EQ(engineRead("out/ta", "start"), kText);
  EXPECT_EQ(engineRead("game/ta", "start"), kText);
}

TEST(PackGame, HeadersHoldTheNameAndSizeAndOtherwiseFixedFields) {
  writeFile("game/ta/start", kText);
  chmod("game/ta/start", 0700);
  pack(PackDone);
  const std::string header = rawMembers(readFile("out/ta")).at(0).header;
  EXPECT_EQ(header.substr(100, 8), std::string("0000644\0", 8));               // mode
  EXPECT_EQ(header.substr(108, 16), std::string("0000000\0000000000\0", 16));  // owners
  EXPECT_EQ(header.substr(136, 12), std::string("00000000000\0", 12));         // time
  EXPECT_EQ(header[156], '0');
  EXPECT_EQ(header.substr(257, 8), std::string("ustar\0"
                                               "00",
                                               8));
  EXPECT_EQ(header.substr(265, 64), std::string(64, '\0'));  // no owner or group names
  unsigned sum = 0;
  for (size_t i = 0; i < header.size(); ++i) {
    sum += (i >= 148 && i < 156) ? ' ' : static_cast<unsigned char>(header[i]);
  }
  EXPECT_EQ(std::stoul(header.substr(148, 6), nullptr, 8), sum);
}

// The same files give the same archive whatever order they were made in, whenever, and with
// whatever permissions; names are sorted by their bytes.
TEST(PackGame, TheArchiveDependsOnlyOnTheFiles) {
  const std::vector<std::string> names = {"b", "B", "a", "a.png", "\xe6\x9c\x9d"};
  for (const std::string& name : names) writeFile("first/ga/" + name, kText + name);
  for (auto name = names.rbegin(); name != names.rend(); ++name) {
    writeFile("second/ga/" + *name, kText + *name);
    chmod(("second/ga/" + *name).c_str(), 0600);
    fs::last_write_time("second/ga/" + *name,
                        fs::file_time_type::clock::now() - std::chrono::hours(50));
  }
  pack(PackDone, "first", "out1");
  pack(PackDone, "second", "out2");
  const std::string archive = readFile("out1/ga");
  EXPECT_EQ(archive, readFile("out2/ga"));
  std::vector<std::string> stored;
  for (const RawMember& member : rawMembers(archive)) stored.push_back(member.name);
  EXPECT_EQ(stored, (std::vector<std::string>{"B", "a", "a.png", "b", "\xe6\x9c\x9d"}));
}

TEST(PackGame, PassesOverAMissingFolderButNeedsOne) {
  writeFile("game/ta/start", kText);
  PackReport report = pack(PackDone);
  EXPECT_NE(joined(report.lines).find("game/sa: no such folder, so no archive sa is written"),
            std::string::npos)
      << joined(report.lines);
  EXPECT_TRUE(fs::exists("out/ta"));
  EXPECT_FALSE(fs::exists("out/sa"));

  fs::create_directory("empty");
  report = pack(PackRefused, "empty", "out2");
  EXPECT_NE(joined(report.errors).find("holds none of the archive folders"), std::string::npos);
}

TEST(PackGame, AFolderInTheArchivesPlaceIsRefused) {
  writeFile("game/ta/start", kText);
  PackReport report = pack(PackRefused, "game", "game");
  EXPECT_NE(joined(report.errors).find("game/ta: a folder is in the way"), std::string::npos)
      << joined(report.errors);
  EXPECT_EQ(readFile("game/ta/start"), kText);
}

// The check after writing compares with the folder, not with what was written: a file that
// changed since, or an archive missing an entry, is caught.
TEST(VerifyPackedArchive, FindsAnEntryThatReadsOtherwiseThanItsFile) {
  writeFile("game/ta/start", kText);
  writeFile("game/ta/Settings.xml", "<Settings/>");
  pack(PackDone);
  std::string fault;
  EXPECT_TRUE(verifyPackedArchive("out/ta", "game/ta", {"Settings.xml", "start"}, &fault));

  writeFile("game/ta/start", kText + "@More.\n");
  EXPECT_FALSE(verifyPackedArchive("out/ta", "game/ta", {"Settings.xml", "start"}, &fault));
  EXPECT_NE(fault.find("out/ta: the entry start reports"), std::string::npos) << fault;

  writeFile("game/ta/chapter2", kText);
  EXPECT_FALSE(
      verifyPackedArchive("out/ta", "game/ta", {"Settings.xml", "chapter2", "start"}, &fault));
  EXPECT_NE(fault.find("finds 2 entries where 3 were packed"), std::string::npos) << fault;
}

}  // namespace
