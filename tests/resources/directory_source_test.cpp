/*
 * Exercises an archive served straight from a folder on disk, from listing the names to opening,
 * reading, seeking and closing entries. Tests build files, pipes and links under relative paths,
 * open the folder with openDirectorySource or openGameArchive, and then go through the common
 * archive calls. A recurring pattern is to change the disk after the listing, because the listing
 * holds names while each open looks at the file anew. The paths are relative and names such as ga
 * recur, so the expected listings hold only if a test starts in a working folder without
 * leftovers.
 */
#include "resources/directory_source.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <set>
#include <string>

#include "core/engine_alloc.h"
#include "resources/archive.h"
#include "resources/game_archive.h"
#include "support/archive_fixture.h"
#include "support/files.h"

namespace {

// Reads the source's own table through the untyped state pointer, so the archive must come
// directly from the directory source, whose state is a DirectorySource. The set drops the listing
// order, which depends on the file system.
std::set<std::string> entryNames(Archive* archive) {
  auto* source = static_cast<DirectorySource*>(archive->state);
  std::set<std::string> names;
  for (int i = 0; i < source->count; ++i) names.insert(source->entries[i].name);
  return names;
}

TEST(DirectorySource, ListsOnlyTheReadableFilesDirectlyInside) {
  writeFile("ga/bg01.png", "png");
  writeFile("ga/.hidden", "dot file");
  writeFile("ga/sub/x.png", "deeper");
  ASSERT_EQ(mkfifo("ga/pipe", 0644), 0);  // opening it for reading would wait for a writer
  Archive* archive = openDirectorySource("ga");
  ASSERT_NE(archive, nullptr);
  EXPECT_EQ(entryNames(archive), (std::set<std::string>{"bg01.png", ".hidden"}));
  for (const char* name : {"sub", "sub/x.png", "sub\\x.png", "x.png", "pipe", "."}) {
    SCOPED_TRACE(name);
    EXPECT_EQ(archiveFindEntry(archive, name), -1);
    EXPECT_EQ(archiveOpenEntry(archive, name), ArchiveNoEntry);
  }
  // Names are compared with case, so this misses although bg01.png is listed.
  EXPECT_EQ(archiveFindEntry(archive, "BG01.png"), -1);
  archiveDestroy(archive);
}

TEST(DirectorySource, ProbeAcceptsAnyDirectoryOnly) {
  std::filesystem::create_directories("empty");
  writeFile("file", std::string(600, 'x'));
  EXPECT_EQ(probeDirectory("empty"), 1);
  EXPECT_EQ(probeDirectory("file"), 0);
  EXPECT_EQ(probeDirectory("missing"), 0);
  // Accepted, but with no file in it there is no archive.
  EXPECT_EQ(openDirectorySource("empty"), nullptr);
}

TEST(DirectorySource, OpenChecksRangeBeforeBusyAndNoticesVanishedFiles) {
  writeFile("ga/a.txt", "a");
  writeFile("ga/b.txt", "b");
  Archive* archive = openDirectorySource("ga");
  ASSERT_NE(archive, nullptr);
  // Which of the two files has index 0 is left open; the checks below hold either way.
  ASSERT_EQ(archiveOpenEntryAt(archive, 0), ArchiveOk);
  // With two entries index 2 is out of range and gives ArchiveNoEntry even while an entry is open.
  // Index 1 is valid, so only there does the open entry show as ArchiveBusy.
  EXPECT_EQ(archiveOpenEntryAt(archive, 2), ArchiveNoEntry);
  EXPECT_EQ(archiveOpenEntryAt(archive, 1), ArchiveBusy);
  archiveCloseEntry(archive);
  // The name stays in the listing after the removal, so it is the open that has to find the file
  // gone.
  std::filesystem::remove("ga/b.txt");
  EXPECT_EQ(archiveOpenEntry(archive, "b.txt"), ArchiveNoEntry);
  EXPECT_EQ(archiveOpenEntry(archive, "a.txt"), ArchiveOk);
  archiveDestroy(archive);
}

TEST(DirectorySource, FileThatBecameAPipeSinceTheListingIsNoEntry) {
  writeFile("ga/a.txt", "a");
  writeFile("ga/b.txt", "b");
  Archive* archive = openGameArchive("ga");
  ASSERT_NE(archive, nullptr);
  std::filesystem::remove("ga/b.txt");
  ASSERT_EQ(mkfifo("ga/b.txt", 0644), 0);
  alarm(10);  // should the open wait on the pipe after all, the test ends instead of hanging
  EXPECT_EQ(archiveOpenEntry(archive, "b.txt"), ArchiveNoEntry);
  // Cancels the pending alarm, which would otherwise end the process during a later test.
  alarm(0);
  // Also shows that the refused open left no entry open, which would have made this one busy.
  EXPECT_EQ(readEntry(archive, "a.txt"), "a");
  archiveDestroy(archive);
}

TEST(DirectorySource, EveryFileIsFoundByItsName) {
  for (int i = 0; i < 300; ++i) writeFile("ga/f" + std::to_string(i), std::to_string(i));
  Archive* archive = openDirectorySource("ga");
  ASSERT_NE(archive, nullptr);
  ASSERT_EQ(archiveEntryCount(archive), 300);
  for (int i = 0; i < 300; ++i) {
    std::string name = "f" + std::to_string(i);
    int index = archiveFindEntry(archive, name.c_str());
    ASSERT_GE(index, 0) << name;
    // The index follows the listing order and need not equal i, so the name stored at that index
    // is compared instead.
    EXPECT_STREQ(static_cast<DirectorySource*>(archive->state)->entries[index].name, name.c_str());
  }
  EXPECT_EQ(archiveFindEntry(archive, "f300"), -1);
  // A prefix shared by all 300 names must not count as a match.
  EXPECT_EQ(archiveFindEntry(archive, "f"), -1);
  archiveDestroy(archive);
}

TEST(DirectorySource, SizeIsTakenAtTheOpenWhileReadsSeeTheFileAsItIs) {
  writeFile("ga/grows.txt", "12345");
  Archive* archive = openGameArchive("ga");
  ASSERT_NE(archive, nullptr);
  // Rewritten between listing and open: a size of 10 rather than 5 proves it was not taken with
  // the listing.
  writeFile("ga/grows.txt", "1234567890");
  ASSERT_EQ(archiveOpenEntry(archive, "grows.txt"), ArchiveOk);
  EXPECT_EQ(archiveEntrySize(archive), 10);
  FILE* more = std::fopen("ga/grows.txt", "ab");
  ASSERT_NE(more, nullptr);
  std::fputs("abc", more);
  std::fclose(more);
  EXPECT_EQ(archiveEntrySize(archive), 10);
  // Zeroed and larger than the 13 bytes expected, so the text read is terminated for the string
  // comparison.
  char buffer[16] = {};
  // Asks for 16 single bytes and gets the 10 present at the open plus the 3 appended since, so
  // reads are not limited by the recorded size.
  EXPECT_EQ(archiveRead(archive, buffer, 1, 16), 13);
  EXPECT_STREQ(buffer, "1234567890abc");
  EXPECT_NE(archiveAtEnd(archive), 0);
  archiveDestroy(archive);
}

TEST(DirectorySource, SeekIsHandedToTheStreamUnclamped) {
  writeFile("ga/e.txt", "0123456789");
  Archive* archive = openGameArchive("ga");
  ASSERT_NE(archive, nullptr);
  ASSERT_EQ(archiveOpenEntry(archive, "e.txt"), ArchiveOk);
  // Origin 2 counts from the end: 10 + 10 puts the position at 20, beyond the last byte, and it is
  // kept there.
  EXPECT_EQ(archiveSeek(archive, 10, 2), 0);
  EXPECT_EQ(archiveTell(archive), 20);
  EXPECT_EQ(archiveGetChar(archive), -1);
  EXPECT_NE(archiveAtEnd(archive), 0);
  EXPECT_EQ(archiveSeek(archive, -3, 2), 0);  // a seek clears the end-of-file indicator
  EXPECT_EQ(archiveAtEnd(archive), 0);
  EXPECT_EQ(archiveGetChar(archive), '7');
  // From position 8 this would lead to -92, and origin 3 does not exist. Both seeks fail and leave
  // the position at 8.
  EXPECT_NE(archiveSeek(archive, -100, 1), 0);
  EXPECT_NE(archiveSeek(archive, 0, 3), 0);
  EXPECT_EQ(archiveTell(archive), 8);
  archiveDestroy(archive);
}

TEST(DirectorySource, PathThatCannotBeBuiltGivesTheMemoryCode) {
  writeFile("d/a-rather-long-file-name.txt", "content");
  Archive* archive = openGameArchive("d");
  ASSERT_NE(archive, nullptr);
  // The path buffer starts at the directory name's length + 2 and must grow for this path.
  failAllocation(1);
  EXPECT_EQ(archiveOpenEntry(archive, "a-rather-long-file-name.txt"), ArchiveNoMemory);
  failAllocation(0);
  // The failed open must leave the archive usable, so the same entry opens once allocations
  // succeed again.
  EXPECT_EQ(readEntry(archive, "a-rather-long-file-name.txt"), "content");
  archiveDestroy(archive);
}

TEST(DirectorySource, ListingCutShortByMemoryKeepsWhatItFound) {
  const std::set<std::string> all = {"a", "b", "c", "d", "e"};
  for (const std::string& name : all) writeFile("ga/" + name, name);
  std::set<size_t> counts;
  // Moves the failing allocation one further each round, so the listing is cut at a different
  // point until the failure lies beyond all it needs.
  for (long nth = 1; nth < 30; ++nth) {
    failAllocation(nth);
    Archive* archive = openDirectorySource("ga");
    failAllocation(0);
    // A failure early enough leaves no archive at all, which is accepted here.
    if (!archive) continue;
    std::set<std::string> names = entryNames(archive);
    EXPECT_TRUE(std::includes(all.begin(), all.end(), names.begin(), names.end()));
    // Each file contains its own name, so a name kept from a shortened listing is also shown to
    // lead to the right file.
    for (const std::string& name : names) EXPECT_EQ(readEntry(archive, name.c_str()), name);
    counts.insert(names.size());
    archiveDestroy(archive);
  }
  // Counts of 1 and 2 prove that partial listings were really produced, and 5 that the complete
  // one was reached too.
  EXPECT_TRUE(counts.count(1) && counts.count(2) && counts.count(5));
}

// A link is an entry exactly when the file it leads to lies inside the archive folder.
TEST(DirectorySource, LinksAreEntriesOnlyWhenTheyLeadInside) {
  writeFile("secret.txt", "outside");
  writeFile("ga/bg.png", "inside");
  writeFile("ga/sub/x.png", "deeper");
  const std::string here = std::filesystem::current_path().string();
  // Relative targets start from ga, where the link lies. So "around" passes through ga but ends at
  // secret.txt outside, and "chain" reaches bg.png by way of "alias". "folder" and "self" stay
  // inside yet lead to directories, which are no entries. "deep" is readable although sub/x.png is
  // not listed under its own name.
  struct Case {
    const char* name;
    std::string target;
    const char* reads;  // null: no entry
  } cases[] = {
      {"start", here + "/secret.txt", nullptr},
      {"up", "../secret.txt", nullptr},
      {"around", "../ga/../secret.txt", nullptr},
      {"dangling", "gone.png", nullptr},
      {"folder", "sub", nullptr},
      {"self", ".", nullptr},
      {"alias", "bg.png", "inside"},
      {"absolute", here + "/ga/bg.png", "inside"},
      {"deep", "sub/x.png", "deeper"},
      {"chain", "alias", "inside"},
  };
  for (const Case& c : cases) {
    ASSERT_EQ(symlink(c.target.c_str(), ("ga/" + std::string(c.name)).c_str()), 0) << c.name;
  }
  Archive* archive = openGameArchive("ga");
  ASSERT_NE(archive, nullptr);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    if (c.reads) {
      EXPECT_EQ(readEntry(archive, c.name), c.reads);
    } else {
      EXPECT_EQ(archiveOpenEntry(archive, c.name), ArchiveNoEntry);
    }
  }
  EXPECT_EQ(readFile("secret.txt"), "outside");
  archiveDestroy(archive);
}

// The folder itself may be a link, as a working folder set up by hand (or the demo) has it.
TEST(DirectorySource, AFolderThatIsALinkKeepsItsEntries) {
  writeFile("elsewhere/game/ga/bg.png", "inside");
  writeFile("elsewhere/secret.txt", "outside");
  ASSERT_EQ(symlink("bg.png", "elsewhere/game/ga/alias"), 0);
  // Resolved from the real folder, two levels up is elsewhere, so this reaches
  // elsewhere/secret.txt, outside the archive folder.
  ASSERT_EQ(symlink("../../secret.txt", "elsewhere/game/ga/leak"), 0);
  ASSERT_EQ(symlink("elsewhere/game/ga", "ga"), 0);
  Archive* archive = openGameArchive("ga");
  ASSERT_NE(archive, nullptr);
  EXPECT_EQ(readEntry(archive, "bg.png"), "inside");
  EXPECT_EQ(readEntry(archive, "alias"), "inside");
  EXPECT_EQ(archiveOpenEntry(archive, "leak"), ArchiveNoEntry);
  archiveDestroy(archive);
}

// The check is made at the open, so a file swapped for a link since the listing is refused.
TEST(DirectorySource, AFileReplacedByALinkOutIsNoEntry) {
  writeFile("secret.txt", "outside");
  writeFile("ga/a.txt", "a");
  writeFile("ga/start", "story");
  Archive* archive = openGameArchive("ga");
  ASSERT_NE(archive, nullptr);
  // Taken before the refused open, so that the modification times compared at the end would reveal
  // a write to the file outside.
  struct stat before;
  ASSERT_EQ(stat("secret.txt", &before), 0);
  std::filesystem::remove("ga/start");
  ASSERT_EQ(symlink("../secret.txt", "ga/start"), 0);
  EXPECT_EQ(archiveOpenEntry(archive, "start"), ArchiveNoEntry);
  EXPECT_EQ(readEntry(archive, "a.txt"), "a");
  archiveDestroy(archive);
  struct stat after;
  ASSERT_EQ(stat("secret.txt", &after), 0);
  EXPECT_EQ(readFile("secret.txt"), "outside");
  EXPECT_EQ(after.st_mtim.tv_sec, before.st_mtim.tv_sec);
  EXPECT_EQ(after.st_mtim.tv_nsec, before.st_mtim.tv_nsec);
}

// Listing reads the names only: no file is opened but the one that shows the folder holds a
// readable file at all.
TEST(DirectorySource, ListingOpensNoFileOfAFolderOfManyFiles) {
  std::filesystem::create_directories("sa");
  constexpr int kFiles = 20000;
  for (int i = 0; i < kFiles; ++i) {
    FILE* file = std::fopen(("sa/s" + std::to_string(i)).c_str(), "wb");
    ASSERT_NE(file, nullptr);
    std::fclose(file);
  }
  Archive* archive = openDirectorySource("sa");
  ASSERT_NE(archive, nullptr);
  auto* source = static_cast<DirectorySource*>(archive->state);
  EXPECT_EQ(source->count, kFiles);
  // Stays at 1 for 20000 files, so the cost of examining files does not grow with the folder.
  EXPECT_EQ(source->examined, 1);
  EXPECT_EQ(readEntry(archive, "s19999"), "");
  archiveDestroy(archive);
}

TEST(DirectorySource, ListingStopsAtItsBounds) {
  for (int i = 0; i < 6; ++i) writeFile("ga/file" + std::to_string(i), "x");
  // The order of a directory's items is not fixed, so a case gives a range. With five items read,
  // both dot items may be among them, leaving 3 files, or neither, leaving 5. With 11 name bytes
  // two names take 10 and a third would need 15; terminating zeros are not counted, as two names
  // would then need 12.
  struct Case {
    DirectoryBounds bounds;
    int least;
    int most;
  } cases[] = {
      {{4, 1 << 20, 1 << 20}, 4, 4},  // entries
      {{100, 11, 1 << 20}, 2, 2},     // name bytes: two names of five bytes
      {{100, 1 << 20, 5}, 3, 5},      // items read, the dot items among them
      {kDirectoryBounds, 6, 6},
  };
  for (const Case& c : cases) {
    Archive* archive = openDirectorySourceWithin("ga", &c.bounds);
    ASSERT_NE(archive, nullptr);
    EXPECT_GE(archiveEntryCount(archive), c.least);
    EXPECT_LE(archiveEntryCount(archive), c.most);
    archiveDestroy(archive);
  }
}

}  // namespace
