// Fuzzes the tar index and the entries read through it: the input is written as a tar file,
// opened as an archive (with the gzip layer over it, as the engine opens its archives), and
// every entry is opened, read in several ways, sought in and closed.
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "resources/archive.h"
#include "resources/directory_source.h"
#include "resources/game_archive.h"
#include "resources/tar_source.h"

namespace {

std::string archivePath() {
  static std::string path = [] {
    char pattern[] = "/tmp/tirnel-tar-fuzz-XXXXXX";
    if (!mkdtemp(pattern)) std::abort();
    return std::string(pattern) + "/ga";
  }();
  return path;
}

void exerciseEntry(Archive* archive) {
  std::vector<unsigned char> buffer(4096);
  int size = archiveEntrySize(archive);
  long total = 0;
  for (int got; (got = archiveRead(archive, buffer.data(), 1, 4096)) > 0;) total += got;
  archiveAtEnd(archive);
  archiveSeek(archive, size / 2, 0);
  for (int i = 0; i < 64 && archiveGetChar(archive) != -1; ++i) {
  }
  archiveSeek(archive, -3, 2);
  archiveRead(archive, buffer.data(), 7, 3);
  archiveSeek(archive, 0, 0);
  long again = 0;
  for (int c; (c = archiveGetChar(archive)) != -1 && again < total + 1;) ++again;
  archiveTell(archive);
  archiveAtEnd(archive);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string path = archivePath();
  FILE* file = std::fopen(path.c_str(), "wb");
  if (!file) return 0;
  std::fwrite(data, 1, size, file);
  std::fclose(file);

  SourceRegistry* registry = createSourceRegistry();
  registerSource(registry, probeTar, openTarSource);
  registerSource(registry, probeDirectory, openDirectorySource);
  Archive* archive = openArchive(path.c_str(), registry);
  destroySourceRegistry(registry);
  if (!archive) return 0;
  int count = archiveEntryCount(archive);
  for (int i = 0; i < count; ++i) {
    if (archiveOpenEntryAt(archive, i) != ArchiveOk) continue;
    exerciseEntry(archive);
    archiveCloseEntry(archive);
  }
  archiveDestroy(archive);
  return 0;
}
