// Fuzzes the tar index and the entries read through it: the input is the tar file, opened as
// an archive (with the gzip layer over it, as the engine opens its archives), and every entry
// is opened, read in several ways, sought in and closed. The same file is then indexed again
// under small bounds, which must hold: no more members than allowed, and without reading ahead
// no more bytes read than one block for each member, each empty block allowed, and the block
// that ended the pass.
// The tar source opens its file by name, so the input is put into a file that lives only in
// memory, an anonymous one of this process, and the source opens it by its /proc name: no
// folder or file is left behind, however the process ends.
#include <sys/mman.h>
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

int memoryFile = -1;
std::string archivePath;

// Makes the file hold exactly the bytes.
bool fill(const uint8_t* data, size_t size) {
  if (ftruncate(memoryFile, 0) != 0) return false;
  size_t done = 0;
  while (done < size) {
    ssize_t wrote = pwrite(memoryFile, data + done, size - done, static_cast<off_t>(done));
    if (wrote <= 0) return false;
    done += static_cast<size_t>(wrote);
  }
  return true;
}

void check(bool condition) {
  if (!condition) std::abort();
}

void checkBounds() {
  const TarBounds bounds = {3, 2, 0};
  Archive* archive = openTarSourceWithin(archivePath.c_str(), &bounds);
  if (!archive) return;
  const auto* source = static_cast<const TarSource*>(archive->state);
  check(archiveEntryCount(archive) <= bounds.members);
  check(source->scanBytesRead <= 512LL * (bounds.members + bounds.emptyBlocks + 1));
  archiveDestroy(archive);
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
  while (archiveGetChar(archive) != -1 && again < total + 1) ++again;
  archiveTell(archive);
  archiveAtEnd(archive);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  memoryFile = memfd_create("tirnel-tar-fuzz", MFD_CLOEXEC);
  if (memoryFile < 0) std::abort();
  archivePath = "/proc/self/fd/" + std::to_string(memoryFile);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (!fill(data, size)) std::abort();
  SourceRegistry* registry = createSourceRegistry();
  registerSource(registry, probeTar, openTarSource);
  registerSource(registry, probeDirectory, openDirectorySource);
  Archive* archive = openArchive(archivePath.c_str(), registry);
  destroySourceRegistry(registry);
  if (!archive) {
    checkBounds();
    return 0;
  }
  int count = archiveEntryCount(archive);
  for (int i = 0; i < count; ++i) {
    if (archiveOpenEntryAt(archive, i) != ArchiveOk) continue;
    exerciseEntry(archive);
    archiveCloseEntry(archive);
  }
  archiveDestroy(archive);
  checkBounds();
  return 0;
}
