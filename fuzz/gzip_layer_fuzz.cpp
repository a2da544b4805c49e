// Fuzzes the gzip layer: the input is the one entry of an archive in memory, opened through
// the layer, read to its end, sought back to its start and read again, which must give the
// same bytes; then sought about and read byte by byte.
#include <climits>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "resources/archive.h"
#include "resources/game_archive.h"
#include "resources/memory_source.h"

namespace {

std::string readAll(Archive* archive) {
  std::string bytes;
  char buffer[1000];
  for (int got; (got = archiveRead(archive, buffer, 1, sizeof buffer)) > 0;) {
    bytes.append(buffer, static_cast<size_t>(got));
  }
  return bytes;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > INT_MAX) return 0;
  const MemoryEntry entry = {"entry", data, static_cast<int>(size)};
  Archive* archive = openMemoryArchive(&entry, 1);
  if (!archive) return 0;
  if (archiveOpenEntry(archive, "entry") == ArchiveOk) {
    std::string first = readAll(archive);
    archiveAtEnd(archive);
    if (archiveSeek(archive, 0, 0) == ArchiveOk) {
      std::string second = readAll(archive);
      // Decoding is deterministic: the same entry read twice gives the same bytes.
      if (first != second) std::abort();
    }
    int length = static_cast<int>(first.size());
    archiveSeek(archive, length / 3, 0);
    for (int i = 0; i < 100 && archiveGetChar(archive) != -1; ++i) {
    }
    archiveSeek(archive, -(length / 2), 1);
    archiveSeek(archive, 1, 2);
    archiveGetChar(archive);
    archiveAtEnd(archive);
    archiveTell(archive);
    archiveCloseEntry(archive);
  }
  archiveDestroy(archive);
  return 0;
}
