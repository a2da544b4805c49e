// Reading a media stream a byte at a time through a small buffer, for the readers that judge a
// picture or a sound by its header before anything decodes it: a walk over many small fields
// costs one pass over the stream, and nothing is allocated. A limit bounds the bytes the walk
// may take in all, so a file that claims much costs no more than reading that many bytes.
#pragma once

#include <SDL/SDL.h>

#include <climits>

struct StreamBytes {
  SDL_RWops* stream;
  long long limit;     // bytes the walk may take in all
  long long consumed;  // bytes it has taken
  unsigned char buffer[4096];
  int length;    // bytes in buffer
  int position;  // next byte of buffer to deliver
  bool ended;
};

// A walk from the stream's current place, taking at most limit bytes.
StreamBytes streamBytesOf(SDL_RWops* stream, long long limit = LLONG_MAX);
// The next byte, or -1 at the end of the stream or past the limit.
int nextStreamByte(StreamBytes& reader);
// False when the stream or the limit ends before count bytes.
bool readStreamBytes(StreamBytes& reader, unsigned char* bytes, int count);
bool skipStreamBytes(StreamBytes& reader, long long count);
