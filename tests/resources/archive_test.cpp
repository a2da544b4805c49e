/*
 * Exercises the path from a name to the bytes of an entry: a registry asks its sources in turn,
 * the first archive one of them yields is the answer, and entries are then found, opened, read and
 * closed through the archive wrappers. The registry tests plug in fake probe and construct
 * functions that log to one shared vector, so the order of the calls can be compared. The later
 * tests write real directories and tar files, with plain or gzipped entries, and expect the same
 * answers from each form. An archive has one entry open at a time, and a second open is refused
 * until the first is closed.
 */
#include "resources/archive.h"
#include "resources/game_archive.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "core/engine_alloc.h"
#include "support/archive_fixture.h"
#include "support/files.h"
#include "support/gzip_builder.h"

namespace {

// ---- The registry, with sources that record how they were asked ----

std::vector<std::string> calls;
// Compared by address only. It is a static object, so no test hands it to archiveDestroy.
Archive fakeArchive{};

// Accepts the name although failA then returns null, so the registry has to go on to the next
// source instead of stopping at the first that accepts.
int acceptA(const char*) {
  calls.push_back("probe A");
  return 1;
}
Archive* failA(const char*) {
  calls.push_back("construct A");
  return nullptr;
}
int declineB(const char*) {
  calls.push_back("probe B");
  return 0;
}
// Returns the same pointer as yieldC, so the result of openSource alone could not tell the two
// apart; only "construct B" in the log would show a wrong call.
Archive* neverB(const char*) {
  calls.push_back("construct B");
  return &fakeArchive;
}
int acceptC(const char*) {
  calls.push_back("probe C");
  return 1;
}
Archive* yieldC(const char*) {
  calls.push_back("construct C");
  return &fakeArchive;
}

TEST(SourceRegistry, GrowsByDoublingAndTriesEverySourceInOrder) {
  // The log is global and other tests fill it through the same functions, so it has to be emptied
  // before the exact comparison below.
  calls.clear();
  SourceRegistry* registry = createSourceRegistry();
  ASSERT_NE(registry, nullptr);
  // Two registrations fit the initial capacity; the third finds 2 of 2 used and doubles it to 4.
  EXPECT_EQ(registry->capacity, 2);
  EXPECT_EQ(registerSource(registry, acceptA, failA), 0);
  EXPECT_EQ(registerSource(registry, declineB, neverB), 0);
  EXPECT_EQ(registry->capacity, 2);
  EXPECT_EQ(registerSource(registry, acceptC, yieldC), 0);
  EXPECT_EQ(registry->count, 3);
  EXPECT_EQ(registry->capacity, 4);

  // A accepts but cannot build, B declines, C yields.
  EXPECT_EQ(openSource(registry, "ga"), &fakeArchive);
  EXPECT_EQ(calls, (std::vector<std::string>{"probe A", "construct A", "probe B", "probe C",
                                             "construct C"}));
  destroySourceRegistry(registry);
}

TEST(SourceRegistry, NoSourceYieldingGivesNone) {
  SourceRegistry* registry = createSourceRegistry();
  ASSERT_NE(registry, nullptr);
  EXPECT_EQ(openSource(registry, "ga"), nullptr);
  ASSERT_EQ(registerSource(registry, acceptA, failA), 0);
  ASSERT_EQ(registerSource(registry, declineB, neverB), 0);
  EXPECT_EQ(openSource(registry, "ga"), nullptr);
  // The same registry asked through openArchive, which takes the name first.
  EXPECT_EQ(openArchive("ga", registry), nullptr);
  destroySourceRegistry(registry);
}

TEST(SourceRegistry, FailedGrowthLeavesTheRegistryUnchanged) {
  SourceRegistry* registry = createSourceRegistry();
  ASSERT_NE(registry, nullptr);
  ASSERT_EQ(registerSource(registry, acceptA, failA), 0);
  ASSERT_EQ(registerSource(registry, declineB, neverB), 0);
  // The registry is full at 2 of 2, so the next registration has to allocate, and that first
  // allocation is the one that fails.
  failAllocation(1);
  EXPECT_EQ(registerSource(registry, acceptC, yieldC), -1);
  EXPECT_EQ(registry->count, 2);
  EXPECT_EQ(registry->capacity, 2);
  // Succeeds without disarming anything: the injected failure strikes one allocation and is then
  // spent.
  EXPECT_EQ(registerSource(registry, acceptC, yieldC), 0);
  destroySourceRegistry(registry);
}

// ---- Which source serves a name ----

TEST(OpenGameArchive, RegularFileIsTarAndDirectoryFallsThrough) {
  // Both archives hold an entry of the same name with different text, so the bytes read tell which
  // source served the name.
  writeFile("ga", makeTar({{"inside.txt", "from the tar"}}));
  writeFile("ta/inside.txt", "from the directory");
  Archive* tar = openGameArchive("ga");
  Archive* directory = openGameArchive("ta");
  ASSERT_NE(tar, nullptr);
  ASSERT_NE(directory, nullptr);
  EXPECT_EQ(readEntry(tar, "inside.txt"), "from the tar");
  EXPECT_EQ(readEntry(directory, "inside.txt"), "from the directory");
  archiveDestroy(tar);
  archiveDestroy(directory);
}

TEST(OpenGameArchive, NamesThatAreNoArchive) {
  writeFile("short", std::string(511, 'x'));  // a regular file without a whole block
  std::filesystem::create_directories("empty");
  // The only file sits one level down, and the listing does not descend, so this directory counts
  // as one without files.
  std::filesystem::create_directories("onlydirs/sub");
  writeFile("onlydirs/sub/x.png", "x");
  for (const char* name : {"short", "empty", "onlydirs", "missing"}) {
    SCOPED_TRACE(name);
    EXPECT_EQ(openGameArchive(name), nullptr);
  }
}

TEST(OpenArchive, EveryAllocationFailureGivesNoneOrAWorkingArchive) {
  writeFile("ga/a.txt", "alpha");
  // One entry is gzipped and one is plain, so the sweep meets both kinds, and both must read as
  // their unpacked text.
  writeFile("ga/b.txt", gzipBytes("beta"));
  int failures = 0;
  for (long nth = 1; nth < 50; ++nth) {
    failAllocation(nth);
    Archive* archive = openGameArchive("ga");
    // Disarmed right after the open, so a failure that was not reached cannot strike the reads
    // below.
    failAllocation(0);
    if (!archive) {
      ++failures;
      continue;
    }
    // A listing cut short by memory may hold one entry only; what is there must work.
    for (int i = 0; i < archiveEntryCount(archive); ++i) {
      ASSERT_EQ(archiveOpenEntryAt(archive, i), ArchiveOk);
      std::string bytes = readToEnd(archive);
      EXPECT_TRUE(bytes == "alpha" || bytes == "beta") << bytes;
      archiveCloseEntry(archive);
    }
    archiveDestroy(archive);
  }
  // Guards the sweep itself: without this check the loop would also pass if no allocation had ever
  // failed.
  EXPECT_GT(failures, 3);
}

TEST(ArchiveWrappers, EmptySlotsAnswerAsAnExhaustedEntry) {
  writeFile("ga/a.txt", "alpha");
  Archive* archive = openGameArchive("ga");
  ASSERT_NE(archive, nullptr);
  // Nothing has been opened yet, so the layer's entry slots are empty.
  ASSERT_EQ(archive->ops->getChar, nullptr);
  char buffer[4];
  // The slot is a null pointer here, so the wrapper has to test it before the call and answer -1
  // as at the end of an entry.
  EXPECT_EQ(archiveGetChar(archive), -1);
  EXPECT_EQ(archiveRead(archive, buffer, 1, 4), 0);
  EXPECT_EQ(archiveSeek(archive, 0, 0), 0);
  EXPECT_EQ(archiveEntrySize(archive), 0);
  EXPECT_EQ(archiveTell(archive), 0);
  // Nonzero, so a loop that reads until the end stops at once when nothing is open.
  EXPECT_NE(archiveAtEnd(archive), 0);
  EXPECT_EQ(archiveCloseEntry(archive), 0);
  archiveDestroy(archive);

  // No archive at all is an archive without entries.
  EXPECT_EQ(archiveEntryCount(nullptr), 0);
  EXPECT_EQ(archiveOpenEntry(nullptr, "a.txt"), ArchiveNoEntry);
  EXPECT_EQ(archiveFindEntry(nullptr, "a.txt"), -1);
  EXPECT_EQ(archiveGetChar(nullptr), -1);
  archiveDestroy(nullptr);
}

// ---- The contract every kind of entry keeps ----

struct EntryKind {
  ArchiveForm form;
  // The entry data is gzipped before it is written; the tests still expect the plain bytes back.
  bool compressed;
};

// Runs each TEST_P below once per form, with and without gzip, so a rule checked here holds for
// all four combinations.
class EveryEntryKind : public ::testing::TestWithParam<EntryKind> {
 protected:
  // Writes "ga" with the entries in the parameter's form and opens it.
  Archive* openWith(const std::vector<TarMember>& plain) {
    std::vector<TarMember> members = plain;
    if (GetParam().compressed) {
      for (TarMember& member : members) member.data = gzipBytes(member.data);
    }
    writeArchive("ga", GetParam().form, members);
    return openGameArchive("ga");
  }
};

TEST_P(EveryEntryKind, SecondOpenIsBusyAndTheFirstReadsOn) {
  Archive* archive = openWith({{"first.txt", "first entry"}, {"second.txt", "second"}});
  ASSERT_NE(archive, nullptr);
  ASSERT_EQ(archiveOpenEntry(archive, "first.txt"), ArchiveOk);
  EXPECT_EQ(archiveGetChar(archive), 'f');
  EXPECT_EQ(archiveOpenEntry(archive, "second.txt"), ArchiveBusy);
  // Busy wins over a missing name or an index out of range when the archive comes from
  // openGameArchive. A bare directory source checks the range first, as the directory source tests
  // show.
  EXPECT_EQ(archiveOpenEntry(archive, "no such entry"), ArchiveBusy);
  EXPECT_EQ(archiveOpenEntryAt(archive, 99), ArchiveBusy);
  // The refused opens did not move the first entry: one byte was taken before them, so reading
  // resumes at the second.
  EXPECT_EQ(readToEnd(archive), "irst entry");
  EXPECT_EQ(archiveCloseEntry(archive), 0);
  EXPECT_EQ(readEntry(archive, "second.txt"), "second");
  archiveDestroy(archive);
}

// The two names differ in the case of their letters, so a lookup that folds case would find an
// entry where none is expected.
TEST_P(EveryEntryKind, LookupIsExactAndReopeningGivesTheSameBytes) {
  Archive* archive = openWith({{"BG01.png", "picture bytes"}, {"bg02.png", "other"}});
  ASSERT_NE(archive, nullptr);
  EXPECT_EQ(archiveEntryCount(archive), 2);
  EXPECT_EQ(archiveOpenEntry(archive, "bg01.png"), ArchiveNoEntry);
  EXPECT_EQ(archiveFindEntry(archive, "BG02.png"), -1);
  EXPECT_EQ(archiveOpenEntryAt(archive, -1), ArchiveNoEntry);
  EXPECT_EQ(archiveOpenEntryAt(archive, 2), ArchiveNoEntry);
  // A failed open leaves nothing open.
  EXPECT_EQ(readEntry(archive, "BG01.png"), "picture bytes");
  EXPECT_EQ(readEntry(archive, "BG01.png"), "picture bytes");
  // The index is looked up and not assumed, since a directory may list its files in another order
  // than they were written.
  int index = archiveFindEntry(archive, "bg02.png");
  ASSERT_GE(index, 0);
  ASSERT_EQ(archiveOpenEntryAt(archive, index), ArchiveOk);
  EXPECT_EQ(archiveTell(archive), 0);
  EXPECT_EQ(readToEnd(archive), "other");
  archiveDestroy(archive);  // with the entry still open
}

INSTANTIATE_TEST_SUITE_P(Archives, EveryEntryKind,
                         ::testing::Values(EntryKind{ArchiveForm::Directory, false},
                                           EntryKind{ArchiveForm::Tar, false},
                                           EntryKind{ArchiveForm::Directory, true},
                                           EntryKind{ArchiveForm::Tar, true}),
                         [](const auto& info) {
                           // GoogleTest accepts only letters, digits and underscores in these
                           // names and needs each to be unique, hence the form joined with one of
                           // two suffixes.
                           return std::string(archiveFormName(info.param.form)) +
                                  (info.param.compressed ? "Gzip" : "Plain");
                         });

// The three end-of-entry rules: a directory entry notices its end only after a read went past
// it, a tar entry at its size, a compressed entry when the deflate stream has ended.
TEST(EndOfEntry, EachSourceKeepsItsOwnRule) {
  const std::string text = "four";
  writeFile("plain/e", text);
  writeFile("packed/e", gzipBytes(text));
  writeFile("tarred", makeTar({{"e", text}}));
  struct Case {
    const char* archive;
    // What archiveAtEnd should say after the fourth byte of "four" was read but before a read was
    // tried past it.
    int atEndAfterLastByte;
  } cases[] = {{"plain", 0}, {"tarred", 1}, {"packed", 1}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.archive);
    Archive* archive = openGameArchive(c.archive);
    ASSERT_NE(archive, nullptr);
    ASSERT_EQ(archiveOpenEntry(archive, "e"), ArchiveOk);
    // For the packed entry this is the size of the unpacked text, not of the gzip file on disk.
    EXPECT_EQ(archiveEntrySize(archive), 4);
    for (char expected : text) EXPECT_EQ(archiveGetChar(archive), expected);
    EXPECT_EQ(archiveAtEnd(archive) != 0, c.atEndAfterLastByte != 0);
    // This read goes past the last byte, which is what makes the directory entry notice its end.
    // From here on the three kinds agree, and the failed read leaves the position at 4.
    EXPECT_EQ(archiveGetChar(archive), -1);
    EXPECT_NE(archiveAtEnd(archive), 0);
    EXPECT_EQ(archiveTell(archive), 4);
    archiveDestroy(archive);
  }
}

}  // namespace
