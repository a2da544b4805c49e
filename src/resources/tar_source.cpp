// A tar archive is an index of its members (data offset, size and the header's name field)
// over a file that stays open. The index is built in one pass: a block with an empty name is
// passed over, any other block is a member whose data follows it and whose size says how many
// blocks to skip. A name filling all 100 bytes of its field ends there; it never runs on into
// the next field. The pass reads the file in large pieces and takes the headers that lie inside
// a piece from it, so a file of many small members costs a read per piece rather than a seek
// and a read per member; a member too large for the piece is stepped over by reading the next
// piece from where the next header lies.
//
// The pass is bounded (kTarBounds), so that neither a file's size nor its number of members
// sets what opening it costs: it keeps at most so many members, passes over at most so many
// empty blocks in all (a sparse file of gigabytes of zeros is read no further than that), and
// reads ahead in large pieces only while a budget of bytes lasts, one block per header after
// it. The budget changes only how the headers are read, never which members are found.
//
// A member's size is what its header claims, cut to the bytes the file really holds after
// the header: a damaged or cut-short file cannot make a reader expect (or allocate for) more
// than is there. Names are found through a hash table filled as the scan goes.
//
// Positions are kept by the source, not the file, so that reads and seeks are clamped to the
// member: getChar and read stop at its size, seek stays within 0..size. Single bytes and small
// reads go through the stream's buffer; a large read goes straight from the file into the
// caller's buffer, as fread itself does with a large read at an aligned place. The stream is
// put at the position only when a byte is next read through it. With no entry open the entry
// operations answer as an empty, exhausted entry.
#include "resources/tar_source.h"

#include <climits>
#include <cstring>
#include <memory>

#include "core/array_growth.h"
#include "core/engine_alloc.h"
#include "resources/archive.h"
#include "resources/regular_file.h"

namespace {

struct FileCloser {
  void operator()(FILE* file) const { std::fclose(file); }
};
using FileHandle = std::unique_ptr<FILE, FileCloser>;

constexpr int kSizeOffset = 123;
constexpr int kSizePlaces = 12;
// Headers are read from the file in pieces of this size (128 blocks).
constexpr int kScanPieceSize = 65536;
// Reads of at least this many bytes go past the stream's buffer, which would only add a copy
// and, at a member's unaligned start, split the read in two.
constexpr size_t kDirectReadSize = 8192;

TarSource* stateOf(Archive* archive) { return static_cast<TarSource*>(archive->state); }

const char* memberNameAt(const void* owner, int index, size_t* length) {
  const TarIndexEntry& entry = static_cast<const TarSource*>(owner)->index[index];
  *length = strnlen(entry.name, kTarNameLength);
  return entry.name;
}

int tarFindEntry(Archive* archive, const char* name) {
  return findIndexedName(&stateOf(archive)->names, name);
}

int tarOpenEntryAt(Archive* archive, int index) {
  TarSource* source = stateOf(archive);
  if (index < 0 || index >= source->count) return ArchiveNoEntry;
  if (source->openIndex != -1) return ArchiveBusy;
  const TarIndexEntry& entry = source->index[index];
  source->streamPlaced = 0;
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
  freeNameIndex(&source->names);
  engineFree(source->index);
  engineFree(source);
  engineFree(archive);
}

// Puts the stream at the position, which seeks and large reads leave to the next byte read
// through the stream.
void placeStream(TarSource* source) {
  if (source->streamPlaced) return;
  std::fseek(source->file, source->entryStart + source->entryPosition, SEEK_SET);
  source->streamPlaced = 1;
}

int tarGetChar(Archive* archive) {
  TarSource* source = stateOf(archive);
  if (source->entryPosition >= source->entryLength) return -1;
  placeStream(source);
  // The file can only fall short here when it was cut after the archive was opened.
  int c = std::fgetc(source->file);
  if (c != EOF) source->entryPosition++;
  return c;
}

// Whole items read at the position: through the stream when they are few bytes, straight
// from the file when they are many.
size_t readItems(TarSource* source, void* buffer, size_t itemSize, size_t count) {
  if (itemSize * count < kDirectReadSize) {
    placeStream(source);
    return std::fread(buffer, itemSize, count, source->file);
  }
  source->streamPlaced = 0;
  long long offset = source->entryStart + source->entryPosition;
  return readFileAt(source->file, offset, buffer, itemSize * count) / itemSize;
}

int tarRead(Archive* archive, void* buffer, int itemSize, int itemCount) {
  TarSource* source = stateOf(archive);
  long long left = static_cast<long long>(source->entryLength) - source->entryPosition;
  if (itemSize <= 0 || itemCount <= 0 || left <= 0) return 0;
  // Every item that starts before the end is read whole, the last one possibly running on
  // into whatever follows the member in the file; one read does them all.
  long long starting = (left + itemSize - 1) / itemSize;
  size_t wanted = static_cast<size_t>(starting < itemCount ? starting : itemCount);
  size_t got = readItems(source, buffer, static_cast<size_t>(itemSize), wanted);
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
  source->entryPosition = target;
  source->streamPlaced = 0;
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

// The piece of the file that the scan reads headers from.
struct ScanPiece {
  FILE* file;
  long long fileSize;
  unsigned char* bytes;
  long long capacity;  // bytes' size: a large piece, or one block when memory is short
  long long start;     // file offset of bytes[0]
  long long length;
  long long aheadLeft;  // bytes that may still be read in large pieces
  long long* bytesRead;
};

// Copies the block at offset into header, reading the piece that starts there when the block
// is not inside the piece held; false when the file cannot deliver a whole block.
bool readBlock(ScanPiece* piece, long long offset, char* header) {
  if (offset < piece->start || offset + kTarBlockSize > piece->start + piece->length) {
    long long wanted = piece->fileSize - offset;
    long long room = piece->aheadLeft >= piece->capacity ? piece->capacity : kTarBlockSize;
    if (wanted > room) wanted = room;
    piece->start = offset;
    piece->length = static_cast<long long>(
        readFileAt(piece->file, offset, piece->bytes, static_cast<size_t>(wanted)));
    *piece->bytesRead += piece->length;
    piece->aheadLeft -= piece->aheadLeft >= piece->length ? piece->length : piece->aheadLeft;
    if (piece->length < kTarBlockSize) return false;
  }
  std::memcpy(header, piece->bytes + (offset - piece->start), kTarBlockSize);
  return true;
}

// Scans the header blocks once. The scan ends at the last whole block, when the index cannot
// grow, at a size that no entry can have (the members after it cannot be located), or at one
// of the bounds.
void scanHeaders(TarSource* source, ScanPiece* piece, const TarBounds* bounds) {
  char header[kTarBlockSize];
  long long offset = 0;
  int emptyBlocks = 0;
  while (piece->fileSize - offset >= kTarBlockSize && source->count < bounds->members) {
    if (!readBlock(piece, offset, header)) return;
    if (header[0] == '\0') {
      if (++emptyBlocks > bounds->emptyBlocks) return;
      offset += kTarBlockSize;
      continue;
    }
    int size = tarHeaderSize(header);
    if (size < 0 || !reserveSlot(source)) return;
    TarIndexEntry& entry = source->index[source->count];
    std::memcpy(entry.name, header, kTarNameLength);
    entry.dataOffset = static_cast<long>(offset + kTarBlockSize);
    long long held = piece->fileSize - entry.dataOffset;
    entry.size = size < held ? size : static_cast<int>(held);
    long long blocks = 1 + size / kTarBlockSize + (size % kTarBlockSize != 0 ? 1 : 0);
    offset += blocks * kTarBlockSize;
    addIndexedName(&source->names, entry.name, strnlen(entry.name, kTarNameLength));
    source->count++;
  }
}

void buildIndex(TarSource* source, long long fileSize, const TarBounds* bounds) {
  unsigned char block[kTarBlockSize];
  auto* large = static_cast<unsigned char*>(engineMalloc(kScanPieceSize));
  ScanPiece piece = {source->file,
                     fileSize,
                     large ? large : block,
                     large ? kScanPieceSize : kTarBlockSize,
                     0,
                     0,
                     bounds->readAhead,
                     &source->scanBytesRead};
  scanHeaders(source, &piece, bounds);
  engineFree(large);
}

}  // namespace

// A game's archive holds one member per picture, sound or scenario file: large commercial
// games ship some thousands of pictures, and a fully voiced one some tens of thousands of voice
// clips, so 262,144 members is several times the largest, and holds the index of a hostile file
// to some 45 MiB with names as a game has them (112 bytes a member, and its name in the hash
// table), some 70 MiB with names of 100 bytes. A tar file ends with two zero blocks and is
// padded to its record size (10 KiB by default); 32,768 empty blocks (16 MiB of zeros) in all
// pass over the ends of hundreds of tar files joined into one. Reading ahead in 64 KiB pieces
// stops after 64 MiB, which takes every header of an archive of small members at one read a
// piece; after it the pass reads 512 bytes per header, so a file of members with large data
// (on a sparse file, a few bytes of disk each) is read no further than its headers.
const TarBounds kTarBounds = {1 << 18, 1 << 15, 64LL << 20};

int tarHeaderSize(const char* header) {
  long long sum = 0;
  for (int i = 0; i < kSizePlaces; ++i) {
    char c = header[kSizeOffset + i];
    sum = sum * 8 + (c >= '0' && c <= '9' ? c - '0' : 0);
  }
  return sum > INT_MAX ? -1 : static_cast<int>(sum);
}

int probeTar(const char* name) {
  FileHandle file(openRegularFile(name, nullptr));
  if (!file) return 0;
  char block[kTarBlockSize];
  return std::fread(block, kTarBlockSize, 1, file.get()) == 1 ? 1 : 0;
}

Archive* openTarSource(const char* name) { return openTarSourceWithin(name, &kTarBounds); }

Archive* openTarSourceWithin(const char* name, const TarBounds* bounds) {
  if (!bounds) return nullptr;
  long long fileSize = 0;
  FileHandle file(openRegularFile(name, &fileSize));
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
  source->file = file.release();
  initNameIndex(&source->names, source, memberNameAt);
  buildIndex(source, fileSize, bounds);
  archive->state = source;
  archive->ops = &tarOps;
  return archive;
}
