// How the gzip layer reads an entry. When an entry opens, its first bytes are examined: no
// gzip signature means a plain entry, served by a pass-through set of entry operations; a
// signature with a sound header means a compressed entry, served by a decoding set; a
// signature with a damaged header refuses the open. The set in force is swapped into the
// archive record's operation table, so a plain entry costs one extra call per operation.
//
// A compressed entry is decoded on demand: compressed input is loaded in pieces into the
// layer's input buffer, and inflate writes into a 64 KiB window from which bytes are
// delivered; the window is refilled from its start once everything in it has been taken. Both
// buffers belong to the layer and are allocated once per archive. The first piece is the
// entry's first 1 KiB, which must hold the header and is all that inflate sees at open; the
// pieces after it are 64 KiB, since inflate's output does not depend on how its input is cut
// and fewer, larger calls cost less. The decoded size comes from
// the gzip trailer (ISIZE); neither CRC is checked. Seeking forward decodes and discards,
// seeking backward reopens the entry and decodes from its start.
//
// Damaged compressed data is refused at open when inflate rejects the first piece. Later
// damage, or input that ends before the deflate stream does, ends the entry where the good
// data ends: getChar then answers -1 and atEnd nonzero, so a reader looping on either stops.
#include "resources/gzip_layer.h"

#include <climits>
#include <cstdint>
#include <cstring>

#include "core/engine_alloc.h"
#include "resources/archive.h"

namespace {

constexpr int kFlagHeaderCrc = 0x02;
constexpr int kFlagExtra = 0x04;
constexpr int kFlagName = 0x08;
constexpr int kFlagComment = 0x10;
constexpr int kFlagsReserved = 0xE0;
constexpr int kFixedHeaderLength = 10;

enum class Verdict { Plain, Damaged, Compressed };

extern const ArchiveOps idleOps;
extern const ArchiveOps plainOps;
extern const ArchiveOps decodingOps;

GzipLayer* stateOf(Archive* archive) { return static_cast<GzipLayer*>(archive->state); }

// zlib's allocations go through the engine's, so running out of memory there is testable.
voidpf zlibAlloc(voidpf, uInt items, uInt size) { return engineCalloc(items, size); }
void zlibFree(voidpf, voidpf block) { engineFree(block); }

// ---- Examining the header ----

// The next byte of the entry from the source, or -1 when the entry has no more.
int nextByte(GzipLayer* layer) { return archiveGetChar(layer->source); }

bool skipBytes(GzipLayer* layer, int count) {
  for (int i = 0; i < count; ++i) {
    if (nextByte(layer) < 0) return false;
  }
  return true;
}

// Passes over a NUL-terminated field, counting its bytes; false when it runs past the entry.
bool skipText(GzipLayer* layer, long long* counted, int length) {
  for (;;) {
    if (++*counted > length) return false;
    int c = nextByte(layer);
    if (c < 0) return false;
    if (c == 0) return true;
  }
}

// The trailer's ISIZE, the low 32 bits of the decoded length, becomes the decoded size.
bool readTrailerSize(GzipLayer* layer, int length) {
  if (archiveSeek(layer->source, length - 4, 0) != 0) return false;
  uint32_t size = 0;
  for (int i = 0; i < 4; ++i) {
    int c = nextByte(layer);
    if (c < 0) return false;
    size |= static_cast<uint32_t>(c) << (8 * i);
  }
  layer->decodedSize = static_cast<int>(size);
  return true;
}

// Reads the gzip header (RFC 1952) from the entry's start and notes where the deflate data
// begins. A header that runs past the entry is damaged.
Verdict examineHeader(GzipLayer* layer, int length) {
  if (length < 2) return Verdict::Plain;
  int first = nextByte(layer);
  int second = nextByte(layer);
  if (first != 0x1F || second != 0x8B) return Verdict::Plain;
  if (length < 4) return Verdict::Damaged;
  int method = nextByte(layer);
  int flags = nextByte(layer);
  if (method != Z_DEFLATED || flags < 0 || (flags & kFlagsReserved) != 0) return Verdict::Damaged;
  if (length < kFixedHeaderLength || !skipBytes(layer, 6)) return Verdict::Damaged;
  long long counted = kFixedHeaderLength;
  if (flags & kFlagExtra) {
    int low = nextByte(layer);
    int high = nextByte(layer);
    if (low < 0 || high < 0) return Verdict::Damaged;
    int extraLength = low | high << 8;
    counted += 2 + extraLength;
    if (counted > length || !skipBytes(layer, extraLength)) return Verdict::Damaged;
  }
  if ((flags & kFlagName) && !skipText(layer, &counted, length)) return Verdict::Damaged;
  if ((flags & kFlagComment) && !skipText(layer, &counted, length)) return Verdict::Damaged;
  if (flags & kFlagHeaderCrc) {
    counted += 2;
    if (counted > length) return Verdict::Damaged;
  }
  layer->headerLength = static_cast<int>(counted);
  return readTrailerSize(layer, length) ? Verdict::Compressed : Verdict::Damaged;
}

// ---- Decoding ----

int decodedInWindow(const GzipLayer* layer) {
  return kGzipWindowSize - static_cast<int>(layer->stream.avail_out);
}

// Loads the next piece of compressed input, of at most limit bytes. A source that delivers
// less than asked has no more to give.
void loadPiece(GzipLayer* layer, int limit) {
  int size = layer->compressedLeft < limit ? layer->compressedLeft : limit;
  int got = size > 0 ? archiveRead(layer->source, layer->input, 1, size) : 0;
  layer->compressedLeft = got < size ? 0 : layer->compressedLeft - size;
  layer->stream.next_in = layer->input;
  layer->stream.avail_in = static_cast<uInt>(got);
}

void refill(GzipLayer* layer) {
  if (layer->stream.avail_in > 0 || layer->compressedLeft <= 0) return;
  if (archiveAtEnd(layer->source)) return;
  loadPiece(layer, kGzipInputSize);
  if (layer->compressedLeft == 0) layer->flushMode = Z_FINISH;
}

// Decodes into the emptied window, feeding it piece after piece until it is full, so that
// one window holds many pieces' worth of output. The end of the stream, damaged data and a
// call that can make no progress (the input has run out) all end the entry.
void produce(GzipLayer* layer) {
  layer->stream.next_out = layer->window;
  layer->stream.avail_out = kGzipWindowSize;
  layer->windowRead = 0;
  do {
    refill(layer);
    uInt inputBefore = layer->stream.avail_in;
    uInt outputBefore = layer->stream.avail_out;
    int result = inflate(&layer->stream, layer->flushMode);
    bool progressed =
        layer->stream.avail_in != inputBefore || layer->stream.avail_out != outputBefore;
    if (result == Z_STREAM_END || (result != Z_OK && result != Z_BUF_ERROR) || !progressed) {
      layer->streamEnded = 1;
      return;
    }
  } while (layer->stream.avail_out > 0 && layer->stream.avail_in == 0 && layer->compressedLeft > 0);
}

// True when a decoded byte waits in the window, decoding more as needed; false once the entry
// is exhausted. A window may come out empty while input is still being consumed, so this
// loops until a byte arrives or the stream can give no more.
bool byteReady(GzipLayer* layer) {
  if (layer->openIndex == -1 || layer->decodedPosition == INT_MAX) return false;
  while (layer->windowRead >= decodedInWindow(layer)) {
    if (layer->streamEnded) return false;
    produce(layer);
  }
  return true;
}

// Takes up to count decoded bytes (into out unless it is null); returns how many there were.
long long takeDecoded(GzipLayer* layer, unsigned char* out, long long count) {
  long long taken = 0;
  while (taken < count && byteReady(layer)) {
    long long available = decodedInWindow(layer) - layer->windowRead;
    long long chunk = count - taken < available ? count - taken : available;
    if (out) std::memcpy(out + taken, layer->window + layer->windowRead, chunk);
    layer->windowRead += static_cast<int>(chunk);
    taken += chunk;
  }
  return taken;
}

void advancePosition(GzipLayer* layer, long long count) {
  long long position = layer->decodedPosition + count;
  layer->decodedPosition = position > INT_MAX ? INT_MAX : static_cast<int>(position);
}

int decodingGetChar(Archive* archive) {
  GzipLayer* layer = stateOf(archive);
  if (!byteReady(layer)) return -1;
  layer->decodedPosition++;
  return layer->window[layer->windowRead++];
}

// Items are filled while they start before the decoded size. An item that starts after the
// stream has ended is not delivered; the tail of one that runs past the end reads as 0xFF.
// All the items that may start are copied in one go, window by window.
int decodingRead(Archive* archive, void* buffer, int itemSize, int itemCount) {
  GzipLayer* layer = stateOf(archive);
  long long left = static_cast<long long>(layer->decodedSize) - layer->decodedPosition;
  if (itemSize <= 0 || itemCount <= 0 || left <= 0) return 0;
  long long starting = (left + itemSize - 1) / itemSize;
  long long wanted = (starting < itemCount ? starting : itemCount) * itemSize;
  auto* out = static_cast<unsigned char*>(buffer);
  long long got = takeDecoded(layer, out, wanted);
  long long items = (got + itemSize - 1) / itemSize;
  std::memset(out + got, 0xFF, static_cast<size_t>(items * itemSize - got));
  advancePosition(layer, items * itemSize);
  return static_cast<int>(items);
}

int decodingCloseEntry(Archive* archive) {
  GzipLayer* layer = stateOf(archive);
  if (layer->openIndex == -1) return 0;
  inflateEnd(&layer->stream);
  archiveCloseEntry(layer->source);
  layer->openIndex = -1;
  return 0;
}

int layerOpenEntryAt(Archive* archive, int index);

int decodingSeek(Archive* archive, int offset, int origin) {
  GzipLayer* layer = stateOf(archive);
  int target = 0;
  if (!clampedSeekTarget(offset, origin, layer->decodedPosition, layer->decodedSize, &target)) {
    return ArchiveBadOrigin;
  }
  if (layer->openIndex == -1) return ArchiveOk;
  if (target < layer->decodedPosition) {
    int index = layer->openIndex;
    decodingCloseEntry(archive);
    int result = layerOpenEntryAt(archive, index);
    if (result != ArchiveOk) return result;
    // The entry may have changed into a plain one since it was first opened.
    if (archive->ops != &decodingOps) return archiveSeek(archive, target, 0);
  }
  advancePosition(layer, takeDecoded(layer, nullptr, target - layer->decodedPosition));
  return ArchiveOk;
}

int decodingEntrySize(Archive* archive) { return stateOf(archive)->decodedSize; }

int decodingTell(Archive* archive) { return stateOf(archive)->decodedPosition; }

int decodingAtEnd(Archive* archive) { return byteReady(stateOf(archive)) ? 0 : 1; }

// ---- Pass-through ----

int plainGetChar(Archive* archive) { return archiveGetChar(stateOf(archive)->source); }

int plainRead(Archive* archive, void* buffer, int itemSize, int itemCount) {
  return archiveRead(stateOf(archive)->source, buffer, itemSize, itemCount);
}

int plainSeek(Archive* archive, int offset, int origin) {
  return archiveSeek(stateOf(archive)->source, offset, origin);
}

int plainEntrySize(Archive* archive) { return archiveEntrySize(stateOf(archive)->source); }

int plainTell(Archive* archive) { return archiveTell(stateOf(archive)->source); }

int plainAtEnd(Archive* archive) { return archiveAtEnd(stateOf(archive)->source); }

int plainCloseEntry(Archive* archive) {
  GzipLayer* layer = stateOf(archive);
  layer->openIndex = -1;
  return archiveCloseEntry(layer->source);
}

// ---- Opening ----

int openPlain(Archive* archive, int index) {
  GzipLayer* layer = stateOf(archive);
  archiveSeek(layer->source, 0, 0);
  layer->decodedSize = archiveEntrySize(layer->source);
  layer->decodedPosition = 0;
  layer->streamEnded = 0;
  layer->openIndex = index;
  archive->ops = &plainOps;
  return ArchiveOk;
}

// The first piece is the entry's first 1 KiB, header included; inflate starts where the header
// ends inside it. A header that fills the whole piece leaves no data in it to start on (and
// one longer than the piece lies partly outside it), so the piece is then loaded afresh from
// where the header ends, and nothing outside input is ever read.
void loadFirstPiece(GzipLayer* layer, int length) {
  archiveSeek(layer->source, 0, 0);
  layer->compressedLeft = length;
  loadPiece(layer, kGzipPieceSize);
  auto header = static_cast<uInt>(layer->headerLength);
  if (layer->stream.avail_in > header) {
    layer->stream.next_in += header;
    layer->stream.avail_in -= header;
    return;
  }
  archiveSeek(layer->source, layer->headerLength, 0);
  layer->compressedLeft = length - layer->headerLength;
  loadPiece(layer, kGzipPieceSize);
}

// Starts inflate on the data after the header.
int openCompressed(Archive* archive, int index, int length) {
  GzipLayer* layer = stateOf(archive);
  layer->flushMode = Z_NO_FLUSH;
  loadFirstPiece(layer, length);
  layer->stream.zalloc = zlibAlloc;
  layer->stream.zfree = zlibFree;
  layer->stream.opaque = nullptr;
  if (inflateInit2(&layer->stream, -MAX_WBITS) != Z_OK) {
    archiveCloseEntry(layer->source);
    return ArchiveBadGzipHeader;
  }
  layer->stream.next_out = layer->window;
  layer->stream.avail_out = kGzipWindowSize;
  layer->decodedPosition = 0;
  layer->windowRead = 0;
  layer->streamEnded = 0;
  int result = inflate(&layer->stream, layer->flushMode);
  if (result == Z_STREAM_END) layer->streamEnded = 1;
  if (result != Z_OK && result != Z_STREAM_END) {
    inflateEnd(&layer->stream);
    archiveCloseEntry(layer->source);
    // inflate allocates its window on the first call; short memory is not damaged data.
    return result == Z_MEM_ERROR ? ArchiveBadGzipHeader : ArchiveBadGzipData;
  }
  layer->openIndex = index;
  archive->ops = &decodingOps;
  return ArchiveOk;
}

int layerOpenEntryAt(Archive* archive, int index) {
  GzipLayer* layer = stateOf(archive);
  if (layer->openIndex != -1) return ArchiveBusy;
  int result = archiveOpenEntryAt(layer->source, index);
  if (result != ArchiveOk) return result;
  int length = archiveEntrySize(layer->source);
  layer->compressedLeft = length;
  switch (examineHeader(layer, length)) {
    case Verdict::Plain:
      return openPlain(archive, index);
    case Verdict::Compressed:
      return openCompressed(archive, index, length);
    case Verdict::Damaged:
      break;
  }
  archiveCloseEntry(layer->source);
  return ArchiveBadGzipHeader;
}

int layerFindEntry(Archive* archive, const char* name) {
  return archiveFindEntry(stateOf(archive)->source, name);
}

int layerOpenEntry(Archive* archive, const char* name) {
  return layerOpenEntryAt(archive, layerFindEntry(archive, name));
}

int layerEntryCount(Archive* archive) { return archiveEntryCount(stateOf(archive)->source); }

void layerDestroy(Archive* archive) {
  GzipLayer* layer = stateOf(archive);
  if (layer->openIndex != -1) archive->ops->closeEntry(archive);
  archiveDestroy(layer->source);
  engineFree(layer);
  engineFree(archive);
}

const ArchiveOps idleOps = {
    layerOpenEntry, layerOpenEntryAt, layerFindEntry, layerEntryCount, layerDestroy, nullptr,
    nullptr,        nullptr,          nullptr,        nullptr,         nullptr,      nullptr,
};

const ArchiveOps plainOps = {
    layerOpenEntry, layerOpenEntryAt, layerFindEntry, layerEntryCount,
    layerDestroy,   plainGetChar,     plainRead,      plainSeek,
    plainEntrySize, plainTell,        plainAtEnd,     plainCloseEntry,
};

const ArchiveOps decodingOps = {
    layerOpenEntry,    layerOpenEntryAt, layerFindEntry, layerEntryCount,
    layerDestroy,      decodingGetChar,  decodingRead,   decodingSeek,
    decodingEntrySize, decodingTell,     decodingAtEnd,  decodingCloseEntry,
};

}  // namespace

Archive* createGzipLayer() {
  auto* archive = static_cast<Archive*>(engineMalloc(sizeof(Archive)));
  auto* layer = static_cast<GzipLayer*>(engineCalloc(1, sizeof(GzipLayer)));
  if (!archive || !layer) {
    engineFree(archive);
    engineFree(layer);
    return nullptr;
  }
  layer->source = nullptr;
  layer->openIndex = -1;
  archive->state = layer;
  archive->ops = &idleOps;
  return archive;
}

void setGzipSource(Archive* layer, Archive* source) { stateOf(layer)->source = source; }
