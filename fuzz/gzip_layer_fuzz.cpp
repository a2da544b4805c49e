// Fuzzes the gzip layer: the input is one entry of a directory archive, opened through the
// layer, read to its end, sought back to its start and read again, which must give the same
// bytes; then sought about and read byte by byte.
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "resources/archive.h"

namespace {

std::string archiveDirectory() {
  static std::string path = [] {
    char pattern[] = "/tmp/tirnel-gzip-fuzz-XXXXXX";
    if (!mkdtemp(pattern)) std::abort();
    return std::string(pattern);
  }();
  return path;
}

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
  const std::string directory = archiveDirectory();
  const std::string path = directory + "/entry";
  FILE* file = std::fopen(path.c_str(), "wb");
  if (!file) return 0;
  std::fwrite(data, 1, size, file);
  std::fclose(file);

  Archive* archive = openGameArchive(directory.c_str());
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
