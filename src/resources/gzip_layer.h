// The gzip layer wraps every archive a source yields. It passes everything through to the
// source, except that an entry whose first two bytes are the gzip signature is decoded as one
// gzip member with raw inflate, so callers read the decompressed bytes under the entry's
// ordinary name. Compression is a property of each entry: one archive may mix both kinds.
#pragma once

#include <zlib.h>

struct Archive;

// The first piece of an entry's input, which holds its header and decides at open whether the
// data is refused; later pieces fill the whole input buffer.
constexpr int kGzipPieceSize = 1024;
constexpr int kGzipInputSize = 65536;
constexpr int kGzipWindowSize = 65536;

struct GzipLayer {
  Archive* source;      // owned
  int openIndex;        // -1 when no entry is open
  int streamEnded;      // set once the deflate stream has ended, or cannot go on
  int decodedPosition;  // decoded bytes delivered so far
  int decodedSize;      // from the gzip trailer; for a plain entry the source's size
  int headerLength;     // where the deflate data starts in the entry
  int windowRead;       // next undelivered byte in window
  int flushMode;        // Z_NO_FLUSH, then Z_FINISH once the last piece has been loaded
  unsigned char input[kGzipInputSize];
  unsigned char window[kGzipWindowSize];
  int compressedLeft;  // bytes of the entry not yet loaded into input
  z_stream stream;
};

// A layer without a source and with no entry open, or null when memory is short. Its entry
// slots stay empty until an entry is first opened.
Archive* createGzipLayer();
// Hands the source to the layer, which destroys it with itself.
void setGzipSource(Archive* layer, Archive* source);
