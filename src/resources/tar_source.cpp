// A tar archive is an index of its members (data offset, size, and the header block itself,
// whose first field is the name) over a file that stays open. The index is built in one pass:
// a block with an empty name is passed over, any other block is a member whose data follows it
// and whose size says how many blocks to skip. A name filling all 100 bytes of its field ends
// there; it never runs on into the next field.
//
// Positions are kept by the source, not the file, so that reads and seeks are clamped to the
// member: getChar and read stop at its size, seek stays within 0..size. A member whose data is
// cut short by the end of the file keeps the size its header claims; reads there deliver
// nothing (read counts only items the file really held). With no entry open the entry
// operations answer as an empty, exhausted entry.
#include "resources/tar_source.h"

#include <climits>
#include <cstring>
#include <memory>

#include "core/array_growth.h"
#include "core/engine_alloc.h"
#include "resources/archive.h"

namespace {

struct FileCloser {
  void operator()(FILE* file) const { std::fclose(file); }
};
using FileHandle = std::unique_ptr<FILE, FileCloser>;

constexpr int kSizeOffset = 123;
constexpr int kSizePlaces = 12;

TarSource* stateOf(Archive* archive) { return static_cast<TarSource*>(archive->state); }

size_t nameLength(const TarIndexEntry& entry) { return strnlen(entry.header, kTarNameLength); }

int tarFindEntry(Archive* archive, const char* name) {
  TarSource* source = stateOf(archive);
  if (!name) return -1;
  size_t length = std::strlen(name);
  for (int i = 0; i < source->count; ++i) {
    const TarIndexEntry& entry = source->index[i];
    if (nameLength(entry) == length && std::memcmp(entry.header, name, length) == 0) return i;
  }
  return -1;
}

int tarOpenEntryAt(Archive* archive, int index) {
  TarSource* source = stateOf(archive);
  if (index < 0 || index >= source->count) return ArchiveNoEntry;
  if (source->openIndex != -1) return ArchiveBusy;
  const TarIndexEntry& entry = source->index[index];
  std::fseek(source->file, entry.dataOffset, SEEK_SET);
  source->openIndex = index;
  source->entryPosition = 0;
  source->entryLength = entry.size;
  source->entryStart = entry.dataOffset;
  return ArchiveOk;
}

int tarOpenEntry(Archive* archive, const char* name) {
  return tarOpenEntryAt(archive, tarFindEntry(archive, name));
}

int tarEntryCount(Archive* archive) { return stateOf(archive)->count; }

int tarCloseEntry(Archive* archive) {
  TarSource* source = stateOf(archive);
  source->openIndex = -1;
  source->entryStart = 0;
  source->entryLength = 0;
  source->entryPosition = 0;
  return 0;
}

void tarDestroy(Archive* archive) {
  TarSource* source = stateOf(archive);
  std::fclose(source->file);
  engineFree(source->index);
  engineFree(source);
  engineFree(archive);
}

int tarGetChar(Archive* archive) {
  TarSource* source = stateOf(archive);
  if (source->entryPosition >= source->entryLength) return -1;
  // Past the physical end of a cut-short file this is EOF, and the position still moves on.
  source->entryPosition++;
  return std::fgetc(source->file);
}

int tarRead(Archive* archive, void* buffer, int itemSize, int itemCount) {
  TarSource* source = stateOf(archive);
  long long left = static_cast<long long>(source->entryLength) - source->entryPosition;
  if (itemSize <= 0 || itemCount <= 0 || left <= 0) return 0;
  // Every item that starts before the end is read whole, the last one possibly running on
  // into whatever follows the member in the file; one fread does them all.
  long long starting = (left + itemSize - 1) / itemSize;
  size_t wanted = static_cast<size_t>(starting < itemCount ? starting : itemCount);
  size_t got = std::fread(buffer, static_cast<size_t>(itemSize), wanted, source->file);
  long long position = source->entryPosition + static_cast<long long>(got) * itemSize;
  source->entryPosition = position > INT_MAX ? INT_MAX : static_cast<int>(position);
  return static_cast<int>(got);
}

int tarSeek(Archive* archive, int offset, int origin) {
  TarSource* source = stateOf(archive);
  int target = 0;
  if (!clampedSeekTarget(offset, origin, source->entryPosition, source->entryLength, &target)) {
    return ArchiveBadOrigin;
  }
  if (source->openIndex == -1) return ArchiveOk;
  std::fseek(source->file, source->entryStart + target, SEEK_SET);
  source->entryPosition = target;
  return ArchiveOk;
}

int tarEntrySize(Archive* archive) { return stateOf(archive)->entryLength; }

int tarTell(Archive* archive) { return stateOf(archive)->entryPosition; }

int tarAtEnd(Archive* archive) {
  TarSource* source = stateOf(archive);
  return source->entryPosition >= source->entryLength ? 1 : 0;
}

const ArchiveOps tarOps = {
    tarOpenEntry, tarOpenEntryAt, tarFindEntry, tarEntryCount, tarDestroy, tarGetChar,
    tarRead,      tarSeek,        tarEntrySize, tarTell,       tarAtEnd,   tarCloseEntry,
};

// Room for one more member; false when the index cannot grow.
bool reserveSlot(TarSource* source) {
  return growArrayOf(&source->index, &source->capacity, source->count + 1, 1);
}

// Scans the header blocks once. The scan ends at the last whole block, when the index cannot
// grow, or at a size that no entry can have, since the members after it cannot be located.
void buildIndex(TarSource* source, long fileSize) {
  long offset = 0;
  while (fileSize - offset >= kTarBlockSize) {
    if (!reserveSlot(source)) return;
    TarIndexEntry& entry = source->index[source->count];
    if (std::fread(entry.header, kTarBlockSize, 1, source->file) != 1) return;
    if (entry.header[0] == '\0') {
      offset += kTarBlockSize;
      continue;
    }
    int size = tarHeaderSize(entry.header);
    if (size < 0) return;
    entry.size = size;
    entry.dataOffset = offset + kTarBlockSize;
    long blocks = 1 + size / kTarBlockSize + (size % kTarBlockSize != 0 ? 1 : 0);
    offset += blocks * kTarBlockSize;
    if (std::fseek(source->file, offset, SEEK_SET) != 0) return;
    source->count++;
  }
}

}  // namespace

int tarHeaderSize(const char* header) {
  long long sum = 0;
  for (int i = 0; i < kSizePlaces; ++i) {
    char c = header[kSizeOffset + i];
    sum = sum * 8 + (c >= '0' && c <= '9' ? c - '0' : 0);
  }
  return sum > INT_MAX ? -1 : static_cast<int>(sum);
}

int probeTar(const char* name) {
  if (!name) return 0;
  FileHandle file(std::fopen(name, "rb"));
  if (!file) return 0;
  char block[kTarBlockSize];
  return std::fread(block, kTarBlockSize, 1, file.get()) == 1 ? 1 : 0;
}

Archive* openTarSource(const char* name) {
  if (!name) return nullptr;
  FileHandle file(std::fopen(name, "rb"));
  if (!file) return nullptr;
  auto* source = static_cast<TarSource*>(engineCalloc(1, sizeof(TarSource)));
  auto* archive = static_cast<Archive*>(engineMalloc(sizeof(Archive)));
  auto* index = static_cast<TarIndexEntry*>(engineMalloc(sizeof(TarIndexEntry)));
  if (!source || !archive || !index) {
    engineFree(source);
    engineFree(archive);
    engineFree(index);
    return nullptr;
  }
  source->capacity = 1;
  source->index = index;
  source->openIndex = -1;
  std::fseek(file.get(), 0, SEEK_END);
  long fileSize = std::ftell(file.get());
  std::rewind(file.get());
  source->file = file.release();
  buildIndex(source, fileSize);
  archive->state = source;
  archive->ops = &tarOps;
  return archive;
}
