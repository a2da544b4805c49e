// Reads how many samples a sound file claims. The walk goes forward only, through a small
// buffer, and stops once it has passed the scan limit, so a file that claims much costs no
// more than reading that many bytes; nothing is allocated.
//
// A WAV file is a list of chunks: the "fmt " chunk gives the channels, the rate and the bits of
// a sample (4 for the ADPCM formats, which decode to 16 bits), and the "data" chunk after it
// gives the length the loader reads whole. An Ogg Vorbis file is a run of pages; the first
// holds the identification header with the channels and the rate, and every page carries the
// granule position, the count of samples decoded by its end. The Vorbis loader sizes its buffer
// from the last granule position of each chained stream, summed over the streams, so the walk
// sums the largest position of each stream (a stream starts at a page marked first after pages
// that are not), which is never less. Bytes between pages are passed over to the next page.
#include "player/sound_header.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

#include "resources/stream_bytes.h"

namespace {

bool pastLimit(const StreamBytes& reader) { return reader.consumed >= reader.limit; }

uint32_t little16(const unsigned char* b) { return static_cast<uint32_t>(b[1] << 8 | b[0]); }

uint32_t little32(const unsigned char* b) {
  return static_cast<uint32_t>(b[3]) << 24 | static_cast<uint32_t>(b[2]) << 16 |
         static_cast<uint32_t>(b[1]) << 8 | b[0];
}

int64_t little64(const unsigned char* b) {
  uint64_t value = 0;
  for (int i = 7; i >= 0; --i) value = value << 8 | b[i];
  return static_cast<int64_t>(value);
}

// The samples of the file as the loader holds them (frames of the file's channels at
// decodedBytes a sample), and the same converted to output, whichever is more.
long long loadedBytes(long double frames, int channels, int rate, int decodedBytes,
                      const SoundOutput& output) {
  long double decoded = frames * channels * decodedBytes;
  long double converted = frames * output.frequency / rate * output.channels * output.sampleBytes;
  long double most = std::max(decoded, converted);
  return most >= static_cast<long double>(kSoundBeyondScan) ? kSoundBeyondScan
                                                            : static_cast<long long>(most);
}

struct WaveFormat {
  int channels;
  int rate;
  int bits;
};

int readWave(StreamBytes& reader, const SoundOutput& output, long long* bytes) {
  unsigned char head[12];
  if (!readStreamBytes(reader, head, 12) || std::memcmp(head, "RIFF", 4) != 0 ||
      std::memcmp(head + 8, "WAVE", 4) != 0) {
    return SoundHeaderUnknown;
  }
  WaveFormat format = {0, 0, 0};
  bool formatRead = false;
  unsigned char chunk[8];
  while (readStreamBytes(reader, chunk, 8)) {
    long long length = little32(chunk + 4);
    if (std::memcmp(chunk, "fmt ", 4) == 0 && length >= 16) {
      unsigned char fields[16];
      if (!readStreamBytes(reader, fields, 16)) break;
      format = WaveFormat{static_cast<int>(little16(fields + 2)),
                          static_cast<int>(little32(fields + 4) & 0x7fffffff),
                          static_cast<int>(little16(fields + 14))};
      formatRead = true;
      length -= 16;
    } else if (std::memcmp(chunk, "data", 4) == 0 && formatRead) {
      if (format.channels <= 0 || format.rate <= 0) return SoundHeaderUnknown;
      int bits = std::max(format.bits, 4);
      long double frames = static_cast<long double>(length) * 8 / bits / format.channels;
      long long loaded =
          loadedBytes(frames, format.channels, format.rate, bits > 16 ? 4 : 2, output);
      *bytes = std::max(length, loaded);
      return SoundHeaderRead;
    }
    // Chunks are padded to an even length.
    if (!skipStreamBytes(reader, length + (length & 1))) break;
  }
  if (pastLimit(reader)) {
    *bytes = kSoundBeyondScan;
    return SoundHeaderRead;
  }
  return SoundHeaderUnknown;
}

// Moves the reader past the next capture pattern "OggS"; false at the end of what is read.
bool findPage(StreamBytes& reader) {
  static const unsigned char pattern[] = {'O', 'g', 'g', 'S'};
  int matched = 0;
  while (matched < 4) {
    int byte = nextStreamByte(reader);
    if (byte < 0) return false;
    if (byte == pattern[matched]) {
      ++matched;
    } else {
      matched = byte == pattern[0] ? 1 : 0;
    }
  }
  return true;
}

struct OggPage {
  bool first;  // the page that begins a stream
  int64_t granule;
  long long bodyLength;
};

// Reads the page header after the capture pattern, up to its body.
bool readPageHeader(StreamBytes& reader, OggPage* page) {
  unsigned char header[23];
  if (!readStreamBytes(reader, header, 23)) return false;
  page->first = (header[1] & 0x02) != 0;
  page->granule = little64(header + 2);
  unsigned char segments[255];
  int count = header[22];
  if (!readStreamBytes(reader, segments, count)) return false;
  page->bodyLength = 0;
  for (int i = 0; i < count; ++i) page->bodyLength += segments[i];
  return true;
}

// The channels and rate of the Vorbis identification header that opens the first page's body.
bool readIdentification(StreamBytes& reader, const OggPage& page, int* channels, int* rate) {
  unsigned char packet[16];
  if (page.bodyLength < 16 || !readStreamBytes(reader, packet, 16)) return false;
  if (packet[0] != 1 || std::memcmp(packet + 1, "vorbis", 6) != 0) return false;
  *channels = packet[11];
  *rate = static_cast<int>(little32(packet + 12) & 0x7fffffff);
  return *channels > 0 && *rate > 0 && skipStreamBytes(reader, page.bodyLength - 16);
}

int readOgg(StreamBytes& reader, const SoundOutput& output, long long* bytes) {
  OggPage page = {};
  int channels = 0, rate = 0;
  if (!findPage(reader) || reader.consumed != 4 || !readPageHeader(reader, &page) ||
      !readIdentification(reader, page, &channels, &rate)) {
    return SoundHeaderUnknown;
  }
  // Granule positions count from 0; more than 2^40 samples is past any limit anyway.
  constexpr int64_t kMostSamples = 1LL << 40;
  long double samples = 0;
  int64_t streamMost = std::max<int64_t>(page.granule, 0);
  bool pastFirstPages = false;
  while (findPage(reader) && readPageHeader(reader, &page)) {
    if (page.first && pastFirstPages) {
      samples += static_cast<long double>(streamMost);
      streamMost = 0;
      pastFirstPages = false;
    }
    if (!page.first) pastFirstPages = true;
    if (page.granule > 0) streamMost = std::max(streamMost, std::min(page.granule, kMostSamples));
    if (!skipStreamBytes(reader, page.bodyLength)) break;
  }
  if (pastLimit(reader)) {
    *bytes = kSoundBeyondScan;
    return SoundHeaderRead;
  }
  samples += static_cast<long double>(streamMost);
  *bytes = loadedBytes(samples, channels, rate, 2, output);
  return SoundHeaderRead;
}

}  // namespace

int readSoundSize(SDL_RWops* stream, const SoundOutput& output, long long scanLimit,
                  long long* bytes) {
  if (!stream || !bytes || output.frequency <= 0) return SoundHeaderUnknown;
  int start = SDL_RWtell(stream);
  if (start < 0) return SoundHeaderUnknown;
  unsigned char magic[4];
  StreamBytes probe = {stream, 4, 0, {}, 0, 0, false};
  bool probed = readStreamBytes(probe, magic, 4);
  int result = SoundHeaderUnknown;
  if (probed && SDL_RWseek(stream, start, RW_SEEK_SET) == start) {
    StreamBytes reader = streamBytesOf(stream, scanLimit);
    if (std::memcmp(magic, "RIFF", 4) == 0) result = readWave(reader, output, bytes);
    if (std::memcmp(magic, "OggS", 4) == 0) result = readOgg(reader, output, bytes);
  }
  SDL_RWseek(stream, start, RW_SEEK_SET);
  return result;
}
