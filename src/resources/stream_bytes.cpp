/*
 * Bytes are delivered one by one through nextStreamByte, which alone applies the limit and refills
 * the buffer.
 */
#include "resources/stream_bytes.h"

StreamBytes streamBytesOf(SDL_RWops* stream, long long limit) {
  return StreamBytes{stream, limit, 0, {}, 0, 0, false};
}

int nextStreamByte(StreamBytes& reader) {
  if (reader.consumed >= reader.limit) return -1;
  if (reader.position == reader.length) {
    if (reader.ended) return -1;
    // A refill can move the stream itself beyond consumed, even beyond the limit.
    int got = SDL_RWread(reader.stream, reader.buffer, 1, static_cast<int>(sizeof reader.buffer));
    if (got <= 0) {
      // Remembered, so that later calls do not read the stream again.
      reader.ended = true;
      return -1;
    }
    reader.length = got;
    reader.position = 0;
  }
  ++reader.consumed;
  return reader.buffer[reader.position++];
}

bool readStreamBytes(StreamBytes& reader, unsigned char* bytes, int count) {
  for (int i = 0; i < count; ++i) {
    int byte = nextStreamByte(reader);
    // Bytes stored before the failure stay in the output and count as consumed.
    if (byte < 0) return false;
    bytes[i] = static_cast<unsigned char>(byte);
  }
  return true;
}

// Skipped bytes are read, not seeked over, so they use up the limit too.
bool skipStreamBytes(StreamBytes& reader, long long count) {
  for (long long i = 0; i < count; ++i) {
    if (nextStreamByte(reader) < 0) return false;
  }
  return true;
}
