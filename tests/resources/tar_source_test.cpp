#include "resources/tar_source.h"

#include <gtest/gtest.h>

#include <cstring>
#include <set>
#include <string>
#include <vector>

#include "core/engine_alloc.h"
#include "resources/archive.h"
#include "resources/game_archive.h"
#include "resources/gzip_layer.h"
#include "support/archive_fixture.h"
#include "support/files.h"

namespace {

std::vector<std::string> entryNames(const TarSource* source) {
  std::vector<std::string> names;
  for (int i = 0; i < source->count; ++i) {
    names.emplace_back(source->index[i].header, strnlen(source->index[i].header, 100));
  }
  return names;
}

// The tar source under the gzip layer of an archive from openGameArchive.
const TarSource* tarUnder(Archive* layer) {
  return static_cast<TarSource*>(static_cast<GzipLayer*>(layer->state)->source->state);
}

const TarSource* tarOf(Archive* archive) { return static_cast<TarSource*>(archive->state); }

Archive* openTar(const std::string& bytes) {
  writeFile("ga", bytes);
  return openGameArchive("ga");
}

TEST(TarHeaderSize, ReadsTwelvePlacesFromOffset123) {
  struct Case {
    std::string field;  // the twelve characters at offsets 123 to 134
    int size;
  };
  const Case cases[] = {
      {std::string("\0"
                   "00000000012",
                   12),
       10},                                    // the usual form after a NUL
      {" 00000001000", 512},                   // or after a blank
      {"00000000 012", 10},                    // a blank counts as 0 wherever it is
      {std::string("00000000009\0", 12), 72},  // 9 is taken at its decimal value
      {"000000000800", 512},
      {"x000000001 y", 64},          // so is any other character
      {"017777777777", 2147483647},  // 2 GiB - 1, the largest entry
      {"020000000000", -1},          // too large for any entry
      {"999999999999", -1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.field);
    ASSERT_EQ(c.field.size(), 12u);
    char header[512];
    std::memset(header, '7', sizeof header);  // offset 135 and beyond are never read
    std::memcpy(header + 123, c.field.data(), 12);
    EXPECT_EQ(tarHeaderSize(header), c.size);
  }
}

TEST(TarSource, IndexesMembersOfEverySizeAndSkipsZeroBlocks) {
  const std::string s512(512, 'a'), s513(513, 'b'), s1(1, 'c');
  TarOptions threeZeroBlocks;
  threeZeroBlocks.endBlocks = 3;
  std::string tar = makeTar({{"empty", ""}, {"s512", s512}}, threeZeroBlocks);
  tar += makeTar({{"s513", s513}, {"s1", s1}});
  // Header, no data, header + one block, three zero blocks, header + two blocks, header + one.
  ASSERT_EQ(tar.size(), 512u * (1 + 2 + 3 + 3 + 2 + 2));
  Archive* archive = openTar(tar);
  ASSERT_NE(archive, nullptr);
  EXPECT_EQ(entryNames(tarUnder(archive)),
            (std::vector<std::string>{"empty", "s512", "s513", "s1"}));
  EXPECT_EQ(readEntry(archive, "empty"), "");
  EXPECT_EQ(readEntry(archive, "s512"), s512);
  EXPECT_EQ(readEntry(archive, "s513"), s513);
  EXPECT_EQ(readEntry(archive, "s1"), s1);
  archiveDestroy(archive);
}

TEST(TarSource, NamesAreTakenAsStored) {
  const std::string hundred(100, 'n');
  const std::string longName = "images/" + std::string(120, 'l') + ".png";
  std::vector<TarMember> members = {
      {"bg01.png", "dot slash"},
      tarDirectory("images/"),
      {longName, "long"},
      {hundred, "exactly a hundred"},
      {"x.png", "split", '0', "images/deeper"},
  };
  TarOptions dotSlash;
  dotSlash.dotSlashPrefix = true;
  Archive* archive =
      openTar(makeTar({members[0]}, dotSlash) + makeTar({members.begin() + 1, members.end()}));
  ASSERT_NE(archive, nullptr);
  EXPECT_EQ(entryNames(tarUnder(archive)),
            (std::vector<std::string>{"./bg01.png", "images/", "././@LongLink",
                                      longName.substr(0, 100), hundred, "x.png"}));
  EXPECT_EQ(archiveFindEntry(archive, "bg01.png"), -1);
  EXPECT_EQ(readEntry(archive, "./bg01.png"), "dot slash");
  EXPECT_EQ(readEntry(archive, "images/"), "");
  EXPECT_EQ(readEntry(archive, "././@LongLink"), longName + '\0');
  EXPECT_EQ(archiveFindEntry(archive, longName.c_str()), -1);
  EXPECT_EQ(readEntry(archive, longName.substr(0, 100).c_str()), "long");
  // The name fills its field; it does not run on into the mode field that follows.
  EXPECT_EQ(archiveFindEntry(archive, (hundred + "0000644").c_str()), -1);
  EXPECT_EQ(readEntry(archive, hundred.c_str()), "exactly a hundred");
  EXPECT_EQ(archiveFindEntry(archive, "images/deeper/x.png"), -1);
  EXPECT_EQ(readEntry(archive, "x.png"), "split");
  archiveDestroy(archive);
}

TEST(TarSource, SeekStaysWithinTheMember) {
  Archive* archive = openTar(makeTar({{"before", "xxxx"}, {"e", "0123456789"}, {"after", "yy"}}));
  ASSERT_NE(archive, nullptr);
  ASSERT_EQ(archiveOpenEntry(archive, "e"), ArchiveOk);
  EXPECT_EQ(archiveSeek(archive, -5, 0), 0);
  EXPECT_EQ(archiveTell(archive), 0);
  EXPECT_EQ(archiveSeek(archive, 10, 2), 0);
  EXPECT_EQ(archiveTell(archive), 10);
  EXPECT_NE(archiveAtEnd(archive), 0);
  EXPECT_EQ(archiveGetChar(archive), -1);
  EXPECT_EQ(archiveSeek(archive, -4, 1), 0);
  EXPECT_EQ(archiveGetChar(archive), '6');
  EXPECT_EQ(archiveSeek(archive, 0, 3), ArchiveBadOrigin);
  EXPECT_EQ(archiveTell(archive), 7);
  EXPECT_EQ(archiveSeek(archive, 2, 0), 0);
  char buffer[32] = {};
  EXPECT_EQ(archiveRead(archive, buffer, 1, 32), 8);  // min(asked, what is left)
  EXPECT_STREQ(buffer, "23456789");
  EXPECT_EQ(archiveRead(archive, buffer, 1, 32), 0);
  archiveDestroy(archive);
}

TEST(TarSource, OpenChecksRangeBeforeBusy) {
  writeFile("t.tar", makeTar({{"a", "1"}, {"b", "2"}}));
  Archive* archive = openTarSource("t.tar");
  ASSERT_NE(archive, nullptr);
  ASSERT_EQ(archiveOpenEntryAt(archive, 0), ArchiveOk);
  EXPECT_EQ(archiveOpenEntryAt(archive, 5), ArchiveNoEntry);
  EXPECT_EQ(archiveOpenEntryAt(archive, 1), ArchiveBusy);
  archiveDestroy(archive);
}

TEST(TarSource, FileCutShortKeepsTheClaimedSizeButDeliversOnlyWhatIsThere) {
  const std::string data(1000, 'd');
  // The first member's data stops after 100 bytes; the second header is gone altogether.
  TarOptions cut;
  cut.cutAt = 512 + 100;
  Archive* archive = openTar(makeTar({{"cut", data}, {"gone", "g"}}, cut));
  ASSERT_NE(archive, nullptr);
  EXPECT_EQ(entryNames(tarUnder(archive)), (std::vector<std::string>{"cut"}));
  ASSERT_EQ(archiveOpenEntry(archive, "cut"), ArchiveOk);
  EXPECT_EQ(archiveEntrySize(archive), 1000);
  std::vector<char> buffer(2000);
  EXPECT_EQ(archiveRead(archive, buffer.data(), 1, 2000), 100);
  EXPECT_EQ(archiveTell(archive), 100);
  EXPECT_EQ(archiveGetChar(archive), -1);  // past the physical end
  EXPECT_EQ(archiveTell(archive), 101);
  EXPECT_EQ(archiveSeek(archive, 0, 2), 0);
  EXPECT_NE(archiveAtEnd(archive), 0);
  archiveDestroy(archive);
}

TEST(TarSource, SizeNoEntryCanHaveEndsTheScan) {
  std::string tar = makeTar({{"before", "b"}, {"huge", ""}, {"after", "a"}});
  // The second header claims 2 GiB; what follows it cannot be told apart from its data.
  std::memcpy(&tar[2 * 512 + 124], "20000000000", 11);
  Archive* archive = openTar(tar);
  ASSERT_NE(archive, nullptr);
  EXPECT_EQ(entryNames(tarUnder(archive)), (std::vector<std::string>{"before"}));
  EXPECT_EQ(readEntry(archive, "before"), "b");
  archiveDestroy(archive);
}

TEST(TarSource, AnyFileOfAWholeBlockIsATarFile) {
  writeFile("none.tar", std::string(1024, '\0'));
  Archive* archive = openTarSource("none.tar");
  ASSERT_NE(archive, nullptr);
  EXPECT_EQ(archiveEntryCount(archive), 0);
  archiveDestroy(archive);
  // Text without NULs has a "name" and a "size" of 0: one meaningless member per block.
  writeFile("text", std::string(1536, 'q'));
  EXPECT_EQ(probeTar("text"), 1);
  archive = openTarSource("text");
  ASSERT_NE(archive, nullptr);
  EXPECT_EQ(archiveEntryCount(archive), 3);
  archiveDestroy(archive);
  writeFile("small", std::string(511, 'q'));
  EXPECT_EQ(probeTar("small"), 0);
  EXPECT_EQ(probeTar("missing"), 0);
}

TEST(TarSource, IndexThatCannotGrowStopsTheScan) {
  writeFile("t.tar", makeTar({{"a", "1"}, {"b", "2"}, {"c", "3"}}));
  std::set<size_t> counts;
  for (long nth = 1; nth < 10; ++nth) {
    failAllocation(nth);
    Archive* archive = openTarSource("t.tar");
    failAllocation(0);
    if (!archive) continue;
    std::vector<std::string> names = entryNames(tarOf(archive));
    std::vector<std::string> all = {"a", "b", "c"};
    EXPECT_EQ(names, std::vector<std::string>(all.begin(), all.begin() + names.size()));
    if (!names.empty()) {
      EXPECT_EQ(readEntry(archive, names.back().c_str()), std::to_string(names.size()));
    }
    counts.insert(names.size());
    archiveDestroy(archive);
  }
  EXPECT_EQ(counts, (std::set<size_t>{1, 2, 3}));
}

}  // namespace
