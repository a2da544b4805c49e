#include "resources/tar_source.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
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
    names.emplace_back(source->index[i].name, strnlen(source->index[i].name, 100));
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

TEST(TarSource, BytesSmallReadsLargeReadsAndSeeksInterleave) {
  std::string data(100000, '\0');
  for (size_t i = 0; i < data.size(); ++i) data[i] = static_cast<char>(i * 7 + i / 251);
  Archive* archive = openTar(makeTar({{"before", "xxxx"}, {"e", data}, {"after", "yy"}}));
  ASSERT_NE(archive, nullptr);
  ASSERT_EQ(archiveOpenEntry(archive, "e"), ArchiveOk);
  // Each step: a seek to (when not -1), then a read of count items of size bytes, or (size 0)
  // one getChar; small reads go through the stream, large ones past it.
  struct Step {
    int seekTo, size, count;
  };
  const Step steps[] = {{-1, 0, 0},    {-1, 1, 10},       {-1, 1, 20000}, {-1, 0, 0},
                        {20005, 1, 3}, {50000, 1, 30000}, {-1, 0, 0},     {10, 7, 3000},
                        {-1, 1, 100},  {99990, 1, 20000}, {-1, 0, 0},     {0, 1, 100000}};
  int position = 0;
  for (const Step& step : steps) {
    SCOPED_TRACE(position);
    if (step.seekTo >= 0) {
      ASSERT_EQ(archiveSeek(archive, step.seekTo, 0), 0);
      position = step.seekTo;
    }
    if (step.size == 0 && position == 100000) {
      EXPECT_EQ(archiveGetChar(archive), -1);
    } else if (step.size == 0) {
      EXPECT_EQ(archiveGetChar(archive), static_cast<unsigned char>(data[position]));
      ++position;
    } else {
      std::string got(static_cast<size_t>(step.size) * step.count, '?');
      int expected = std::min(step.count, (100000 - position + step.size - 1) / step.size);
      ASSERT_EQ(archiveRead(archive, got.data(), step.size, step.count), expected);
      EXPECT_TRUE(got.substr(0, expected * step.size) ==
                  data.substr(position, expected * step.size));
      position += expected * step.size;
    }
    EXPECT_EQ(archiveTell(archive), position);
  }
  EXPECT_NE(archiveAtEnd(archive), 0);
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

TEST(TarSource, MemberCutShortHoldsOnlyWhatTheFileHolds) {
  const std::string data(1000, 'd');
  // The first member's data stops after 100 bytes; the second header is gone altogether.
  TarOptions cut;
  cut.cutAt = 512 + 100;
  Archive* archive = openTar(makeTar({{"cut", data}, {"gone", "g"}}, cut));
  ASSERT_NE(archive, nullptr);
  EXPECT_EQ(entryNames(tarUnder(archive)), (std::vector<std::string>{"cut"}));
  ASSERT_EQ(archiveOpenEntry(archive, "cut"), ArchiveOk);
  EXPECT_EQ(archiveEntrySize(archive), 100);
  std::vector<char> buffer(2000);
  EXPECT_EQ(archiveRead(archive, buffer.data(), 1, 2000), 100);
  EXPECT_EQ(std::string(buffer.data(), 100), data.substr(0, 100));
  EXPECT_NE(archiveAtEnd(archive), 0);
  EXPECT_EQ(archiveGetChar(archive), -1);
  EXPECT_EQ(archiveTell(archive), 100);
  EXPECT_EQ(archiveSeek(archive, 0, 2), 0);
  EXPECT_EQ(archiveTell(archive), 100);
  archiveDestroy(archive);
}

TEST(TarSource, ClaimedSizeBeyondTheFileIsNeverTheEntrySize) {
  // A reader sizes its buffer by entrySize; a header claiming 2 GiB - 1 over ten bytes of
  // data must not make it ask for 2 GiB.
  std::string tar = makeTar({{"huge", "0123456789"}});
  std::memcpy(&tar[124], "17777777777", 11);
  Archive* archive = openTar(tar);
  ASSERT_NE(archive, nullptr);
  ASSERT_EQ(archiveOpenEntry(archive, "huge"), ArchiveOk);
  // Its data block and the two zero blocks after it are all the file holds.
  EXPECT_EQ(archiveEntrySize(archive), 3 * 512);
  EXPECT_EQ(readToEnd(archive).substr(0, 10), "0123456789");
  EXPECT_EQ(archiveTell(archive), 3 * 512);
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

TEST(TarSource, OnlyARegularFileIsATarFile) {
  ASSERT_EQ(mkfifo("ga", 0644), 0);  // opening it for reading would wait for a writer
  std::filesystem::create_directories("ta");
  writeFile("ta/a", std::string(600, 'a'));
  // A watchdog: should an open wait on the pipe after all, the test ends instead of hanging.
  alarm(10);
  EXPECT_EQ(probeTar("ga"), 0);
  EXPECT_EQ(openTarSource("ga"), nullptr);
  EXPECT_EQ(openGameArchive("ga"), nullptr);
  EXPECT_EQ(probeTar("ta"), 0);
  EXPECT_EQ(openTarSource("ta"), nullptr);
  alarm(0);
}

TEST(TarSource, FirstMemberOfANameWins) {
  Archive* archive = openTar(
      makeTar({{"same", "first"}, {"other", "o"}, {"same", "second"}, {"x", "x1"}, {"x", "x2"}}));
  ASSERT_NE(archive, nullptr);
  EXPECT_EQ(archiveEntryCount(archive), 5);
  EXPECT_EQ(archiveFindEntry(archive, "same"), 0);
  EXPECT_EQ(archiveFindEntry(archive, "x"), 3);
  EXPECT_EQ(readEntry(archive, "same"), "first");
  // The later member stays reachable by its index.
  ASSERT_EQ(archiveOpenEntryAt(archive, 2), ArchiveOk);
  EXPECT_EQ(readToEnd(archive), "second");
  archiveDestroy(archive);
}

TEST(TarSource, MembersOnBothSidesOfEveryReadPieceAreIndexed) {
  // Sizes that put headers at every place in a 64 KiB piece, and members far larger than a
  // piece, whose headers lie beyond the piece that holds their predecessor.
  const size_t sizes[] = {0, 1, 511, 512, 513, 70000, 200, 300000, 1024, 65536, 65024, 7};
  std::vector<TarMember> members;
  for (int i = 0; i < 150; ++i) {
    std::string data(sizes[i % std::size(sizes)], static_cast<char>('a' + i % 26));
    if (!data.empty()) data[0] = static_cast<char>(i);
    members.push_back({"m" + std::to_string(i), data});
  }
  Archive* archive = openTar(makeTar(members));
  ASSERT_NE(archive, nullptr);
  ASSERT_EQ(archiveEntryCount(archive), 150);
  for (int i = 0; i < 150; ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(archiveFindEntry(archive, members[i].name.c_str()), i);
    EXPECT_TRUE(readEntry(archive, members[i].name.c_str()) == members[i].data);
  }
  archiveDestroy(archive);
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

// A sparse file of gigabytes of zeros (a few bytes of disk) costs no more to open than its
// bound on empty blocks: the member after them is not looked for.
TEST(TarSource, GigabytesOfZerosAreReadOnlyAsFarAsTheBoundOnEmptyBlocks) {
  constexpr long long kSparseSize = 4LL << 30;
  std::string member = makeTar({{"late", "found"}}, TarOptions{false, 0});
  int fd = open("ma", O_WRONLY | O_CREAT | O_TRUNC, 0644);
  ASSERT_GE(fd, 0);
  ASSERT_EQ(ftruncate(fd, kSparseSize), 0);
  ASSERT_EQ(pwrite(fd, member.data(), member.size(), kSparseSize),
            static_cast<ssize_t>(member.size()));
  close(fd);
  Archive* archive = openTarSource("ma");
  ASSERT_NE(archive, nullptr);
  EXPECT_EQ(archiveEntryCount(archive), 0);
  long long scanned = 512LL * (kTarBounds.emptyBlocks + 1);
  EXPECT_GE(tarOf(archive)->scanBytesRead, scanned);
  EXPECT_LE(tarOf(archive)->scanBytesRead, scanned + 65536);
  archiveDestroy(archive);
}

TEST(TarSource, ThePassOverTheHeadersStopsAtItsBounds) {
  TarOptions fourZeroBlocks;
  fourZeroBlocks.endBlocks = 4;
  // a, b, four zero blocks, c (two blocks of data), d, two zero blocks.
  std::string tar = makeTar({{"a", ""}, {"b", "b"}}, fourZeroBlocks) +
                    makeTar({{"c", std::string(600, 'c')}, {"d", "d"}});
  writeFile("t.tar", tar);
  const long long blocks = tar.size() / 512;
  struct Case {
    const char* what;
    TarBounds bounds;
    std::vector<std::string> names;
    long long bytesRead;  // -1: not looked at
  } cases[] = {
      {"members", {3, 100, 1 << 20}, {"a", "b", "c"}, -1},
      {"empty blocks in all", {100, 5, 1 << 20}, {"a", "b", "c", "d"}, -1},
      {"empty blocks cut", {100, 3, 1 << 20}, {"a", "b"}, -1},
      // Without reading ahead, every header and empty block is read alone, data never.
      {"read ahead", {100, 100, 0}, {"a", "b", "c", "d"}, 512LL * (blocks - 4)},
      {"the engine's", kTarBounds, {"a", "b", "c", "d"}, 512LL * blocks},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Archive* archive = openTarSourceWithin("t.tar", &c.bounds);
    ASSERT_NE(archive, nullptr);
    EXPECT_EQ(entryNames(tarOf(archive)), c.names);
    if (c.bytesRead >= 0) {
      EXPECT_EQ(tarOf(archive)->scanBytesRead, c.bytesRead);
    }
    for (const std::string& name : c.names) {
      std::string data = name == "a" ? "" : name == "c" ? std::string(600, 'c') : name;
      EXPECT_EQ(readEntry(archive, name.c_str()), data);
    }
    archiveDestroy(archive);
  }
}

}  // namespace
