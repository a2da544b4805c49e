/*
 * Builds a gzip member around a raw deflate stream: the fixed header, the optional fields in the
 * order the format requires, the compressed data, and a trailer with checksum and length.
 */
#include "support/gzip_builder.h"

#include <zlib.h>

#include <cstdint>

namespace {

// Writes the low bytes first: 0x1234 in two bytes becomes 34 12.
void putLittleEndian(std::string& out, uint32_t value, int bytes) {
  for (int i = 0; i < bytes; ++i) out += static_cast<char>((value >> (8 * i)) & 0xFF);
}

uint32_t crcOf(const std::string& bytes) {
  return static_cast<uint32_t>(
      crc32(0, reinterpret_cast<const Bytef*>(bytes.data()), static_cast<uInt>(bytes.size())));
}

}  // namespace

std::string deflateRaw(const std::string& data, int level) {
  z_stream stream = {};
  // Negative window bits make zlib leave out its own header and checksum, since gzipBytes supplies
  // the framing.
  deflateInit2(&stream, level, Z_DEFLATED, -MAX_WBITS, 8, Z_DEFAULT_STRATEGY);
  // The bound holds for the parameters just set and is large enough for a single Z_FINISH call to
  // complete the stream.
  std::string out(deflateBound(&stream, data.size()), '\0');
  stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.data()));
  stream.avail_in = static_cast<uInt>(data.size());
  stream.next_out = reinterpret_cast<Bytef*>(out.data());
  stream.avail_out = static_cast<uInt>(out.size());
  deflate(&stream, Z_FINISH);
  out.resize(stream.total_out);
  deflateEnd(&stream);
  return out;
}

std::string gzipBytes(const std::string& data, const GzipOptions& options) {
  // The flags tell a reader which optional fields follow; extra and name together give 0x0C.
  int flags = (options.headerCrc ? 0x02 : 0) | (options.extra ? 0x04 : 0) |
              (options.name ? 0x08 : 0) | (options.comment ? 0x10 : 0);
  std::string out = "\x1f\x8b\x08";
  out += static_cast<char>(flags);
  putLittleEndian(out, 1700000000, 4);  // modification time
  out += '\0';                          // extra flags
  out += '\x03';                        // operating system: Unix
  if (options.extra) {
    putLittleEndian(out, static_cast<uint32_t>(options.extra->size()), 2);
    out += *options.extra;
  }
  if (options.name) out += *options.name + '\0';
  if (options.comment) out += *options.comment + '\0';
  // This must come last in the header, because the checksum covers all the header bytes written so
  // far.
  if (options.headerCrc) putLittleEndian(out, crcOf(out) & 0xFFFF, 2);
  out += deflateRaw(data, options.level);
  // Both trailer fields describe the uncompressed data, not the deflate stream.
  putLittleEndian(out, crcOf(data), 4);
  putLittleEndian(out, static_cast<uint32_t>(data.size()), 4);
  return out;
}
