/*
 * Checks that an archive decodes its gzip entries while they are read and passes other entries
 * through unchanged. The tests write an archive named ga, open it with openGameArchive, then open
 * an entry, read or seek in it and destroy the archive at the end. The BothSources tests run over
 * a directory and again over a tar file, with the same results expected of both. Where an entry is
 * refused, they also look at the layer's openIndex and then read an entry successfully, since a
 * refusal must leave the archive usable.
 */
#include "resources/gzip_layer.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <string>
#include <vector>

#include "core/engine_alloc.h"
#include "resources/archive.h"
#include "resources/game_archive.h"
#include "support/archive_fixture.h"
#include "support/files.h"
#include "support/gzip_builder.h"

namespace {

// Text that deflate codes with Huffman tables rather than storing it, so damage shows.
std::string sampleText(size_t size, unsigned seed = 1) {
  static const char* words[] = {"lantern ", "river ", "morning ", "the ", "of ",
                                "quiet ",   "\n",     "stone ",   "a ",   "Velbrook, "};
  std::string text;
  while (text.size() < size) {
    // The unsigned product wraps, which is well defined, so a seed gives the same text on every
    // run. The word is picked from bit 16 upward because the low bits of such a generator repeat
    // after a short period.
    seed = seed * 1103515245u + 12345u;
    text += words[(seed >> 16) % 10];
  }
  // The last word may overrun the size, so it is cut to make the length exact.
  text.resize(size);
  return text;
}

// The result may be null, so callers assert on it before use, and they destroy the archive
// themselves.
Archive* openWith(ArchiveForm form, const std::vector<TarMember>& members) {
  writeArchive("ga", form, members);
  return openGameArchive("ga");
}

// The layer's view of whether an entry is open.
int openIndexOf(Archive* archive) { return static_cast<GzipLayer*>(archive->state)->openIndex; }

class BothSources : public ::testing::TestWithParam<ArchiveForm> {};

TEST_P(BothSources, EveryHeaderFieldDecodesToTheSameBytes) {
  const std::string text = sampleText(200000);
  // The extra field holds one subfield: the id AB, the little-endian length 4 and the four bytes
  // "data". Its NUL byte is why the string is built with an explicit length of 8. For the long
  // names, 10 + 1012 + 1 is 1023 bytes of header and 10 + 1013 + 1 is 1024.
  const GzipOptions options[] = {
      GzipOptions(), GzipOptions().withExtra(std::string("AB\x04\0data", 8)),
      GzipOptions().withName("scene.txt"), GzipOptions().withComment("written by the test"),
      GzipOptions().withHeaderCrc(),
      GzipOptions().withExtra("").withName("n").withComment("c").withHeaderCrc().withLevel(9),
      // Headers that leave one byte of the first 1 KiB piece for the data, that fill the
      // piece exactly, and that run past it (10 fixed bytes, the name and its NUL).
      GzipOptions().withName(std::string(1012, 'N')),
      GzipOptions().withName(std::string(1013, 'N')),
      GzipOptions().withName(std::string(3000, 'N')),
      GzipOptions().withLevel(0),  // stored blocks
  };
  // All the variants share one archive and are opened in turn, so anything left over from one
  // header or decoder would spoil the next entry.
  std::vector<TarMember> members;
  for (size_t i = 0; i < std::size(options); ++i) {
    members.push_back({"e" + std::to_string(i), gzipBytes(text, options[i])});
  }
  Archive* archive = openWith(GetParam(), members);
  ASSERT_NE(archive, nullptr);
  for (const TarMember& member : members) {
    SCOPED_TRACE(member.name);
    ASSERT_EQ(archiveOpenEntry(archive, member.name.c_str()), ArchiveOk);
    EXPECT_EQ(archiveEntrySize(archive), 200000);
    std::string bytes(200000, '\0');
    EXPECT_EQ(archiveRead(archive, bytes.data(), 1, 200000), 200000);
    EXPECT_TRUE(bytes == text);
    EXPECT_NE(archiveAtEnd(archive), 0);
    EXPECT_EQ(archiveGetChar(archive), -1);
    EXPECT_EQ(archiveRead(archive, bytes.data(), 1, 10), 0);
    archiveCloseEntry(archive);
  }
  archiveDestroy(archive);
}

TEST_P(BothSources, DamagedHeadersAreRefusedAndLeaveNothingOpen) {
  const std::string good = gzipBytes("content");
  // This header has no optional fields, so byte 2 is the compression method, where 8 means
  // deflate, and byte 3 the flags. 0x20 is the lowest of the reserved flag bits.
  std::string method = good, reserved = good;
  method[2] = 7;
  reserved[3] = 0x20;
  // The two signature bytes alone make an entry count as gzip, so even a two-byte entry is refused
  // rather than read as plain. In extra-too-long the length ff 00 promises 255 bytes and three
  // follow; crc-past-end has one of the two checksum bytes.
  struct Case {
    const char* name;
    std::string data;
  } cases[] = {
      {"signature-only", "\x1f\x8b"},
      {"three-bytes", "\x1f\x8b\x08"},
      {"method", method},
      {"reserved-flag", reserved},
      {"nine-bytes", good.substr(0, 9)},
      {"extra-too-long", std::string("\x1f\x8b\x08\x04\0\0\0\0\0\x03\xff\x00", 12) + "abc"},
      {"name-unended", std::string("\x1f\x8b\x08\x08\0\0\0\0\0\x03", 10) + "no terminator"},
      {"comment-unended", std::string("\x1f\x8b\x08\x10\0\0\0\0\0\x03", 10) + "xyz"},
      {"crc-past-end", std::string("\x1f\x8b\x08\x02\0\0\0\0\0\x03\x01", 11)},
  };
  std::vector<TarMember> members = {{"fine", "plain"}};
  for (const Case& c : cases) members.push_back({c.name, c.data});
  Archive* archive = openWith(GetParam(), members);
  ASSERT_NE(archive, nullptr);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(archiveOpenEntry(archive, c.name), ArchiveBadGzipHeader);
    EXPECT_EQ(openIndexOf(archive), -1);
    // The index covers the layer alone. A source that still held the refused entry would make this
    // read fail.
    EXPECT_EQ(readEntry(archive, "fine"), "plain");
  }
  archiveDestroy(archive);
}

TEST_P(BothSources, ShortEntriesAndOtherBytesArePlain) {
  // Plain means that the two signature bytes are not both there: "one" stops after the first, and
  // "almost" has 8c where 8b belongs.
  Archive* archive = openWith(GetParam(), {{"empty", ""},
                                           {"one", "\x1f"},
                                           {"almost", std::string("\x1f\x8c\x08\x00", 4)},
                                           {"text", "plain text"}});
  ASSERT_NE(archive, nullptr);
  EXPECT_EQ(readEntry(archive, "empty"), "");
  EXPECT_EQ(readEntry(archive, "one"), "\x1f");
  EXPECT_EQ(readEntry(archive, "almost"), std::string("\x1f\x8c\x08\x00", 4));
  ASSERT_EQ(archiveOpenEntry(archive, "text"), ArchiveOk);
  EXPECT_EQ(archiveEntrySize(archive), 10);
  EXPECT_EQ(archiveTell(archive), 0);  // the header examination's reads are undone
  EXPECT_EQ(readToEnd(archive), "plain text");
  archiveDestroy(archive);
}

TEST_P(BothSources, SeekingDecodesForwardAndReopensBackward) {
  const std::string text = sampleText(300000, 7);
  Archive* archive =
      openWith(GetParam(), {{"big", gzipBytes(text)}, {"small", gzipBytes(std::string(300, 's'))}});
  ASSERT_NE(archive, nullptr);
  ASSERT_EQ(archiveOpenEntry(archive, "big"), ArchiveOk);
  std::string first(100, '\0'), again(100, '\0');
  ASSERT_EQ(archiveRead(archive, first.data(), 1, 100), 100);
  EXPECT_EQ(archiveSeek(archive, 0, 0), 0);
  EXPECT_EQ(archiveTell(archive), 0);
  ASSERT_EQ(archiveRead(archive, again.data(), 1, 100), 100);
  EXPECT_EQ(again, first);
  EXPECT_EQ(first, text.substr(0, 100));
  // Forward across several windows, back into the first one, and relative to the end.
  for (int target : {250001, 70000, 5, 299999}) {
    SCOPED_TRACE(target);
    EXPECT_EQ(archiveSeek(archive, target, 0), 0);
    EXPECT_EQ(archiveTell(archive), target);
    EXPECT_EQ(archiveGetChar(archive), static_cast<unsigned char>(text[target]));
  }
  EXPECT_EQ(archiveSeek(archive, -10, 2), 0);
  EXPECT_EQ(archiveGetChar(archive), static_cast<unsigned char>(text[299990]));
  // The read at 299990 left the position at 299991, so one step back returns to 299990.
  EXPECT_EQ(archiveSeek(archive, -1, 1), 0);
  EXPECT_EQ(archiveTell(archive), 299990);
  EXPECT_EQ(archiveSeek(archive, 0, 3), ArchiveBadOrigin);
  archiveCloseEntry(archive);

  ASSERT_EQ(archiveOpenEntry(archive, "small"), ArchiveOk);
  // Targets outside the entry are clamped and still succeed: 500 stops at the size of 300, and 500
  // back from there stops at 0, which also clears the end state.
  EXPECT_EQ(archiveSeek(archive, 500, 0), 0);
  EXPECT_EQ(archiveTell(archive), 300);
  EXPECT_NE(archiveAtEnd(archive), 0);
  EXPECT_EQ(archiveSeek(archive, -500, 1), 0);
  EXPECT_EQ(archiveTell(archive), 0);
  EXPECT_EQ(archiveAtEnd(archive), 0);
  archiveDestroy(archive);
}

TEST_P(BothSources, CorruptDataAtTheStartIsRefused) {
  std::string corrupt = gzipBytes(sampleText(5000));
  corrupt[10] = '\xff';  // block type 3 does not exist
  Archive* archive = openWith(GetParam(), {{"corrupt", corrupt}, {"next", gzipBytes("next")}});
  ASSERT_NE(archive, nullptr);
  // The header is sound here, so the result must be the data error and not the header error.
  EXPECT_EQ(archiveOpenEntry(archive, "corrupt"), ArchiveBadGzipData);
  EXPECT_EQ(openIndexOf(archive), -1);
  EXPECT_EQ(readEntry(archive, "next"), "next");
  archiveDestroy(archive);
}

TEST_P(BothSources, OnlyTheFirstPieceDecidesWhetherTheDataIsRefused) {
  // The first piece is the entry's first 1 KiB, so after a 10-byte header it holds 1014 bytes
  // of data: here one stored block of 1009 bytes exactly. The damaged block header after it is
  // met only when the next piece is fed, so the entry opens and reads as ending there.
  const std::string good = sampleText(1009);
  std::string member("\x1f\x8b\x08\0\0\0\0\0\0\x03", 10);
  // A stored block that is not the last: length 0x03f1, which is 1009, then its complement 0xfc0e.
  // With the header that makes 10 + 5 + 1009 = 1024 bytes.
  member += std::string("\0\xf1\x03\x0e\xfc", 5) + good;
  // Marked as the last block, with length 5. The complement would have to be 0xfffa, but 5 is
  // repeated.
  member += std::string("\x01\x05\0\x05\0", 5) + "hello";  // its lengths do not match
  member += std::string("\0\0\0\0\xf6\x03\0\0", 8);        // the trailer: 1014 bytes
  ASSERT_EQ(member.size(), 1024u + 18u);
  Archive* archive = openWith(GetParam(), {{"late", member}});
  ASSERT_NE(archive, nullptr);
  ASSERT_EQ(archiveOpenEntry(archive, "late"), ArchiveOk);
  // The size comes from the trailer, which counts 1009 + 5 bytes, although only the first 1009 can
  // be decoded.
  EXPECT_EQ(archiveEntrySize(archive), 1014);
  EXPECT_EQ(readToEnd(archive), good);
  EXPECT_NE(archiveAtEnd(archive), 0);
  archiveDestroy(archive);
}

TEST_P(BothSources, DamageOrATruncationLaterEndsTheEntry) {
  const std::string text = sampleText(400000, 3);
  std::string damaged = gzipBytes(text);
  for (size_t i = damaged.size() / 2; i < damaged.size() / 2 + 64; ++i) damaged[i] = '\xff';
  // Drops the 10-byte header and the 8-byte trailer, leaving the bare deflate stream that the
  // negative window bits below ask for.
  std::string raw = damaged.substr(10, damaged.size() - 18);
  std::string out(text.size(), '\0');
  uLongf outSize = out.size();
  z_stream check = {};
  inflateInit2(&check, -MAX_WBITS);
  check.next_in = reinterpret_cast<Bytef*>(raw.data());
  check.avail_in = static_cast<uInt>(raw.size());
  check.next_out = reinterpret_cast<Bytef*>(out.data());
  check.avail_out = static_cast<uInt>(outSize);
  ASSERT_EQ(inflate(&check, Z_FINISH), Z_DATA_ERROR) << "the fixture must really be damaged";
  // How far zlib itself gets before it reports the damage. It serves as an upper bound, so a layer
  // that stops sooner passes too.
  size_t goodBytes = check.total_out;
  inflateEnd(&check);
  const std::string whole = gzipBytes(text);
  // Half the file has no trailer, so its last four bytes are compressed data and not a length. The
  // seek to the end below is made for the damaged entry alone.
  const std::string truncated = whole.substr(0, whole.size() / 2);

  Archive* archive = openWith(GetParam(), {{"damaged", damaged}, {"truncated", truncated}});
  ASSERT_NE(archive, nullptr);
  for (const char* name : {"damaged", "truncated"}) {
    SCOPED_TRACE(name);
    ASSERT_EQ(archiveOpenEntry(archive, name), ArchiveOk);
    std::string bytes = readToEnd(archive);  // ends: getChar gives -1 at last
    EXPECT_LT(bytes.size(), text.size());
    // The damage starts halfway through the compressed bytes, so a much shorter result would mean
    // that good data before it was lost.
    EXPECT_GT(bytes.size(), text.size() / 4);
    EXPECT_EQ(bytes, text.substr(0, bytes.size()));
    if (name == std::string("damaged")) {
      EXPECT_LE(bytes.size(), goodBytes);
      // Its trailer is intact, yet seeking cannot get past what could be decoded.
      EXPECT_EQ(archiveSeek(archive, 0, 2), 0);
      EXPECT_EQ(archiveTell(archive), static_cast<int>(bytes.size()));
    }
    EXPECT_NE(archiveAtEnd(archive), 0);
    EXPECT_EQ(archiveGetChar(archive), -1);
    char buffer[16];
    EXPECT_EQ(archiveRead(archive, buffer, 1, 16), 0);
    archiveCloseEntry(archive);
  }
  archiveDestroy(archive);
}

// The form's name becomes the test's suffix, so a failure shows which source it came from.
INSTANTIATE_TEST_SUITE_P(Gzip, BothSources,
                         ::testing::Values(ArchiveForm::Directory, ArchiveForm::Tar),
                         [](const auto& info) { return archiveFormName(info.param); });

TEST(GzipLayer, SeveralMembersDecodeTheFirstAndReportTheLastSize) {
  writeFile("ga/multi", gzipBytes("first member") + gzipBytes("second, longer member"));
  Archive* archive = openGameArchive("ga");
  ASSERT_NE(archive, nullptr);
  ASSERT_EQ(archiveOpenEntry(archive, "multi"), ArchiveOk);
  // 21 is the length of the second text: the size is taken from the end of the entry, while
  // decoding stops after the first member's 12 bytes.
  EXPECT_EQ(archiveEntrySize(archive), 21);
  EXPECT_EQ(readToEnd(archive), "first member");
  EXPECT_NE(archiveAtEnd(archive), 0);
  // A reader going by the size gets the decoded bytes and no filler after them.
  ASSERT_EQ(archiveSeek(archive, 0, 0), 0);
  char buffer[32] = {};
  EXPECT_EQ(archiveRead(archive, buffer, 1, 21), 12);
  EXPECT_STREQ(buffer, "first member");
  archiveDestroy(archive);
}

TEST(GzipLayer, InputThatYieldsNothingForAWhileDeliversNoStaleBytes) {
  // Empty stored blocks (five bytes each, ending byte-aligned) fill the first pieces of input
  // without producing a byte; the real data follows them in the same deflate stream.
  const std::string text = sampleText(5000);
  std::string member = gzipBytes(text);
  std::string padding;
  // Each block is a non-final stored one of length 0 with complement 0xffff. 600 of them take 3000
  // bytes, so the real data starts at byte 3010, in the third 1 KiB piece.
  for (int i = 0; i < 600; ++i) padding += std::string("\0\0\0\xff\xff", 5);
  // Offset 10 is just behind the header. The padding decodes to nothing, so the trailer's checksum
  // and length still hold.
  member.insert(10, padding);
  writeFile("ga/padded", member);
  Archive* archive = openGameArchive("ga");
  ASSERT_NE(archive, nullptr);
  ASSERT_EQ(archiveOpenEntry(archive, "padded"), ArchiveOk);
  // A decoder that took a piece without output for the end of the stream would fail here.
  EXPECT_EQ(archiveAtEnd(archive), 0);
  EXPECT_EQ(readToEnd(archive), text);
  archiveDestroy(archive);
}

TEST(GzipLayer, ItemsRunningPastTheEndAreFilled) {
  writeFile("ga/ten", gzipBytes("0123456789"));
  Archive* archive = openGameArchive("ga");
  ASSERT_NE(archive, nullptr);
  ASSERT_EQ(archiveOpenEntry(archive, "ten"), ArchiveOk);
  char buffer[16];
  // Ten bytes make two whole items and half of a third. The third is filled up with 0xff and
  // counted, so the position becomes 12, beyond the size of 10.
  EXPECT_EQ(archiveRead(archive, buffer, 4, 4), 3);
  EXPECT_EQ(std::string(buffer, 12), std::string("0123456789\xff\xff"));
  EXPECT_EQ(archiveTell(archive), 12);
  EXPECT_EQ(archiveRead(archive, buffer, 4, 4), 0);
  archiveDestroy(archive);
}

TEST(GzipLayer, NoMemoryForInflateIsAHeaderFailure) {
  // A tar entry opens without allocating, so the failures fall on inflate's state and window.
  writeFile("ga", makeTar({{"packed", gzipBytes(sampleText(1000))}}));
  // Opened before any failure is armed, so its own allocations do not shift the count.
  Archive* archive = openGameArchive("ga");
  ASSERT_NE(archive, nullptr);
  for (long nth : {1, 2}) {
    SCOPED_TRACE(nth);
    failAllocation(nth);
    EXPECT_EQ(archiveOpenEntry(archive, "packed"), ArchiveBadGzipHeader);
    failAllocation(0);
    EXPECT_EQ(openIndexOf(archive), -1);
  }
  // The same archive must decode the entry once memory is there again.
  EXPECT_EQ(readEntry(archive, "packed"), sampleText(1000));
  archiveDestroy(archive);
}

TEST(GzipLayer, InstallsTheSetOfTheEntryOpened) {
  writeFile("ga/plain", "plain");
  writeFile("ga/packed", gzipBytes("packed"));
  Archive* archive = openGameArchive("ga");
  ASSERT_NE(archive, nullptr);
  ASSERT_EQ(archiveOpenEntry(archive, "packed"), ArchiveOk);
  const ArchiveOps* decoding = archive->ops;
  archiveCloseEntry(archive);
  ASSERT_EQ(archiveOpenEntry(archive, "plain"), ArchiveOk);
  const ArchiveOps* passing = archive->ops;
  EXPECT_NE(decoding, passing);
  archiveCloseEntry(archive);
  // The set stays after the close; used anyway, it answers as an exhausted entry.
  EXPECT_EQ(archive->ops, passing);
  // Reopening puts the decoding set back, so the calls after the close below reach that set with
  // no entry open.
  ASSERT_EQ(archiveOpenEntry(archive, "packed"), ArchiveOk);
  archiveCloseEntry(archive);
  EXPECT_EQ(archiveGetChar(archive), -1);
  EXPECT_NE(archiveAtEnd(archive), 0);
  EXPECT_EQ(archiveSeek(archive, 0, 0), 0);
  archiveDestroy(archive);
}

}  // namespace
