#include "resources/game_archive.h"
#include "resources/memory_source.h"

#include <gtest/gtest.h>

#include <climits>
#include <string>
#include <vector>

#include "core/engine_alloc.h"
#include "resources/archive.h"
#include "resources/gzip_layer.h"
#include "resources/tar_source.h"
#include "support/archive_fixture.h"
#include "support/files.h"
#include "support/gzip_builder.h"

namespace {

// Entries over the members' own strings, which therefore must outlive the archive.
std::vector<MemoryEntry> entriesOf(const std::vector<TarMember>& members) {
  std::vector<MemoryEntry> entries;
  for (const TarMember& member : members) {
    entries.push_back({member.name.c_str(),
                       reinterpret_cast<const unsigned char*>(member.data.data()),
                       static_cast<int>(member.data.size())});
  }
  return entries;
}

// Text that deflate codes with Huffman tables and that spans many pieces and windows.
std::string sampleText(size_t size) {
  static const char* words[] = {"lantern ", "river ", "morning ", "the ", "of ", "\n", "stone "};
  std::string text;
  for (unsigned seed = 5; text.size() < size;) {
    seed = seed * 1103515245u + 12345u;
    text += words[(seed >> 16) % 7];
  }
  text.resize(size);
  return text;
}

// ---- One script of operations, answered alike by the memory source and the tar source ----

enum class Op { Count, Find, Open, OpenAt, Close, GetChar, Read, Seek, Size, Tell, AtEnd };

struct Step {
  Op op;
  int result;
  const char* name = nullptr;  // Find, Open
  int a = 0;                   // OpenAt: index; Read: item size; Seek: offset
  int b = 0;                   // Read: item count; Seek: origin
  const char* bytes = "";      // Read: what lands in the buffer
};

int perform(Archive* archive, const Step& step, std::string* delivered) {
  switch (step.op) {
    case Op::Count:
      return archiveEntryCount(archive);
    case Op::Find:
      return archiveFindEntry(archive, step.name);
    case Op::Open:
      return archiveOpenEntry(archive, step.name);
    case Op::OpenAt:
      return archiveOpenEntryAt(archive, step.a);
    case Op::Close:
      return archiveCloseEntry(archive);
    case Op::GetChar:
      return archiveGetChar(archive);
    case Op::Read: {
      std::string buffer(64, '\0');
      int items = archiveRead(archive, buffer.data(), step.a, step.b);
      *delivered = buffer.substr(0, static_cast<size_t>(items) * step.a);
      return items;
    }
    case Op::Seek:
      return archiveSeek(archive, step.a, step.b);
    case Op::Size:
      return archiveEntrySize(archive);
    case Op::Tell:
      return archiveTell(archive);
    case Op::AtEnd:
      return archiveAtEnd(archive) != 0;
  }
  return -100;
}

TEST(MemorySource, AnswersEveryOperationAsTheTarSourceDoes) {
  const std::vector<TarMember> members = {
      {"before", "xxxx"}, {"e", "0123456789"}, {"after", "yy"}, {"empty", ""}};
  const Step steps[] = {
      {Op::Count, 4},
      {Op::Find, 1, "e"},
      {Op::Find, -1, "E"},  // case matters
      {Op::Find, -1, "e "},
      {Op::OpenAt, ArchiveNoEntry, nullptr, 4},
      {Op::OpenAt, ArchiveNoEntry, nullptr, -1},
      {Op::Open, ArchiveNoEntry, "E"},
      {Op::Open, ArchiveOk, "e"},
      {Op::Size, 10},
      {Op::Tell, 0},
      {Op::OpenAt, ArchiveNoEntry, nullptr, 9},  // the range is checked before the open entry
      {Op::OpenAt, ArchiveBusy, nullptr, 0},
      {Op::Open, ArchiveBusy, "after"},
      {Op::GetChar, '0'},
      {Op::Seek, ArchiveOk, nullptr, -5, 0},
      {Op::Tell, 0},
      {Op::Seek, ArchiveOk, nullptr, 10, 2},
      {Op::Tell, 10},
      {Op::AtEnd, 1},
      {Op::GetChar, -1},
      {Op::Tell, 10},
      {Op::Seek, ArchiveOk, nullptr, -4, 1},
      {Op::AtEnd, 0},
      {Op::GetChar, '6'},
      {Op::Seek, ArchiveBadOrigin, nullptr, 0, 3},
      {Op::Seek, ArchiveBadOrigin, nullptr, 0, -1},
      {Op::Tell, 7},
      {Op::Seek, ArchiveOk, nullptr, INT_MAX, 1},
      {Op::Tell, 10},
      {Op::Seek, ArchiveOk, nullptr, INT_MIN, 1},
      {Op::Tell, 0},
      {Op::Seek, ArchiveOk, nullptr, 2, 0},
      {Op::Read, 8, nullptr, 1, 32, "23456789"},  // min(asked, what is left)
      {Op::Read, 0, nullptr, 1, 32},
      {Op::AtEnd, 1},
      {Op::Seek, ArchiveOk, nullptr, 0, 0},
      {Op::Read, 1, nullptr, 5, 1, "01234"},
      {Op::Read, 2, nullptr, 2, 2, "5678"},
      {Op::Read, 0, nullptr, 0, 4},
      {Op::Read, 0, nullptr, 1, -4},
      {Op::Tell, 9},
      {Op::AtEnd, 0},
      {Op::GetChar, '9'},
      {Op::AtEnd, 1},
      {Op::Close, 0},
      // With nothing open the entry operations answer as an empty, exhausted entry.
      {Op::GetChar, -1},
      {Op::Read, 0, nullptr, 1, 4},
      {Op::Size, 0},
      {Op::Tell, 0},
      {Op::AtEnd, 1},
      {Op::Seek, ArchiveOk, nullptr, 3, 0},
      {Op::Seek, ArchiveBadOrigin, nullptr, 3, 7},
      {Op::Close, 0},
      {Op::Open, ArchiveOk, "e"},  // the same entry again, from its start
      {Op::Tell, 0},
      {Op::GetChar, '0'},
      {Op::Close, 0},
      {Op::Open, ArchiveOk, "empty"},
      {Op::Size, 0},
      {Op::AtEnd, 1},
      {Op::GetChar, -1},
      {Op::Read, 0, nullptr, 1, 4},
      {Op::Close, 0},
      {Op::Open, ArchiveOk, "after"},
      {Op::Read, 2, nullptr, 1, 64, "yy"},
  };
  writeFile("t.tar", makeTar(members));
  std::vector<MemoryEntry> entries = entriesOf(members);
  struct Source {
    const char* name;
    Archive* archive;
  } sources[] = {{"memory", openMemorySource(entries.data(), 4)}, {"tar", openTarSource("t.tar")}};
  for (const Source& source : sources) {
    SCOPED_TRACE(source.name);
    ASSERT_NE(source.archive, nullptr);
    for (size_t i = 0; i < std::size(steps); ++i) {
      SCOPED_TRACE("step " + std::to_string(i));
      std::string delivered;
      EXPECT_EQ(perform(source.archive, steps[i], &delivered), steps[i].result);
      EXPECT_EQ(delivered, steps[i].bytes);
    }
    archiveDestroy(source.archive);  // with an entry still open
  }
}

// An item that would run past the end cannot be read on beyond the buffer, as a tar member
// reads on into the file: the bytes that are there are delivered and consumed, as fread does
// with a file of exactly the entry's bytes, and only complete items are counted.
TEST(MemorySource, ItemsRunningPastTheEndAreNotCounted) {
  const std::string text = "0123456789";
  const MemoryEntry entry = {"e", reinterpret_cast<const unsigned char*>(text.data()), 10};
  struct Case {
    int from, itemSize, itemCount;
    int items, tell;
    std::string buffer;  // the start of the buffer afterwards
  } cases[] = {
      {0, 3, 4, 3, 10, "0123456789"},
      {8, 4, 1, 0, 10, "89"},
      {6, 2, 9, 2, 10, "6789"},
      {0, 4, 2, 2, 8, "01234567"},
      {0, INT_MAX, INT_MAX, 0, 10, "0123456789"},  // a product that no int holds
  };
  Archive* archive = openMemorySource(&entry, 1);
  ASSERT_NE(archive, nullptr);
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.from) + " " + std::to_string(c.itemSize));
    ASSERT_EQ(archiveOpenEntry(archive, "e"), ArchiveOk);
    ASSERT_EQ(archiveSeek(archive, c.from, 0), ArchiveOk);
    std::string buffer(16, '.');
    EXPECT_EQ(archiveRead(archive, buffer.data(), c.itemSize, c.itemCount), c.items);
    EXPECT_EQ(archiveTell(archive), c.tell);
    EXPECT_EQ(buffer.substr(0, c.buffer.size()), c.buffer);
    EXPECT_EQ(buffer[c.buffer.size()], '.');  // nothing is written past the entry's bytes
    archiveCloseEntry(archive);
  }
  archiveDestroy(archive);
}

// ---- Under the gzip layer, as the engine's archives are handed out ----

TEST(MemoryArchive, CompressedEntriesDecodeAndPlainOnesPassThrough) {
  const std::string text = sampleText(200000);
  std::vector<TarMember> members = {
      {"packed", gzipBytes(text)},
      // The header runs past the first 1 KiB piece, so the layer seeks and loads afresh.
      {"long-header", gzipBytes(text, GzipOptions().withName(std::string(3000, 'N')))},
      {"stored", gzipBytes(text, GzipOptions().withLevel(0))},
      {"plain", "plain text"},
  };
  std::vector<MemoryEntry> entries = entriesOf(members);
  Archive* archive = openMemoryArchive(entries.data(), 4);
  ASSERT_NE(archive, nullptr);
  for (const char* name : {"packed", "long-header", "stored"}) {
    SCOPED_TRACE(name);
    ASSERT_EQ(archiveOpenEntry(archive, name), ArchiveOk);
    EXPECT_EQ(archiveEntrySize(archive), 200000);
    std::string bytes(200000, '\0');
    EXPECT_EQ(archiveRead(archive, bytes.data(), 1, 200000), 200000);
    EXPECT_TRUE(bytes == text);
    EXPECT_NE(archiveAtEnd(archive), 0);
    // Backwards means reopening the entry in the source and decoding again.
    EXPECT_EQ(archiveSeek(archive, 70001, 0), ArchiveOk);
    EXPECT_EQ(archiveGetChar(archive), static_cast<unsigned char>(text[70001]));
    archiveCloseEntry(archive);
  }
  ASSERT_EQ(archiveOpenEntry(archive, "plain"), ArchiveOk);
  EXPECT_EQ(archiveOpenEntryAt(archive, 99), ArchiveBusy);  // the layer tests busy first
  EXPECT_EQ(archiveTell(archive), 0);  // the header examination's reads are undone
  EXPECT_EQ(archiveEntrySize(archive), 10);
  EXPECT_EQ(readToEnd(archive), "plain text");
  EXPECT_EQ(archiveSeek(archive, 4, 2), ArchiveOk);
  EXPECT_EQ(archiveTell(archive), 10);
  archiveDestroy(archive);
}

TEST(MemoryArchive, RefusedEntriesLeaveNothingOpen) {
  std::string corrupt = gzipBytes(sampleText(5000));
  corrupt[10] = '\xff';  // block type 3 does not exist
  const std::vector<TarMember> members = {{"signature-only", "\x1f\x8b"},
                                          {"nine-bytes", gzipBytes("x").substr(0, 9)},
                                          {"corrupt", corrupt},
                                          {"fine", gzipBytes("fine")}};
  std::vector<MemoryEntry> entries = entriesOf(members);
  Archive* archive = openMemoryArchive(entries.data(), 4);
  ASSERT_NE(archive, nullptr);
  const struct {
    const char* name;
    int result;
  } cases[] = {{"signature-only", ArchiveBadGzipHeader},
               {"nine-bytes", ArchiveBadGzipHeader},
               {"corrupt", ArchiveBadGzipData},
               {"missing", ArchiveNoEntry}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(archiveOpenEntry(archive, c.name), c.result);
    EXPECT_EQ(static_cast<GzipLayer*>(archive->state)->openIndex, -1);
    EXPECT_EQ(readEntry(archive, "fine"), "fine");
  }
  archiveDestroy(archive);
}

// ---- Making the archive ----

TEST(MemoryArchive, TablesThatCannotBeServedAreRefused) {
  const unsigned char byte = 'b';
  const struct {
    const char* what;
    MemoryEntry entry;
    int count;
  } cases[] = {
      {"no name", {nullptr, &byte, 1}, 1},
      {"negative size", {"e", &byte, -1}, 1},
      {"bytes missing", {"e", nullptr, 1}, 1},
      {"negative count", {"e", &byte, 1}, -1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(openMemorySource(&c.entry, c.count), nullptr);
    EXPECT_EQ(openMemoryArchive(&c.entry, c.count), nullptr);
  }
  EXPECT_EQ(openMemoryArchive(nullptr, 1), nullptr);
  // Without bytes an entry is fine when it is empty, and no entries make an empty archive.
  const MemoryEntry empty = {"empty", nullptr, 0};
  Archive* archive = openMemoryArchive(&empty, 1);
  ASSERT_NE(archive, nullptr);
  EXPECT_EQ(readEntry(archive, "empty"), "");
  archiveDestroy(archive);
  archive = openMemoryArchive(nullptr, 0);
  ASSERT_NE(archive, nullptr);
  EXPECT_EQ(archiveEntryCount(archive), 0);
  EXPECT_EQ(archiveOpenEntry(archive, "empty"), ArchiveNoEntry);
  archiveDestroy(archive);
}

TEST(MemoryArchive, KeepsItsOwnTableAndFailsWholeWhenMemoryIsShort) {
  const std::string bytes = gzipBytes("borrowed bytes");
  int failures = 0;
  for (long nth = 1; nth < 12; ++nth) {
    SCOPED_TRACE(nth);
    // The caller's table is gone by the time the entry is read; only the bytes are borrowed.
    auto* table = new MemoryEntry{"e", reinterpret_cast<const unsigned char*>(bytes.data()),
                                  static_cast<int>(bytes.size())};
    failAllocation(nth);
    Archive* archive = openMemoryArchive(table, 1);
    failAllocation(0);
    delete table;
    if (!archive) {
      ++failures;
      continue;
    }
    EXPECT_EQ(readEntry(archive, "e"), "borrowed bytes");
    archiveDestroy(archive);
  }
  // Each of the layer's two records and the source's three can be the one that fails.
  EXPECT_GE(failures, 5);
}

}  // namespace
