// The tar header follows POSIX ustar, so the tar program lists what tirnel-pack writes; of its
// fields the engine reads only the name and the size. The gzip member follows RFC 1952 with
// the smallest header the engine's gzip layer accepts: no optional fields.
#include "pack_format.h"

#include <zlib.h>

#include <algorithm>
#include <climits>
#include <cstring>

namespace {

constexpr unsigned char kPngSignature[] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
constexpr unsigned char kJpegSignature[] = {0xFF, 0xD8, 0xFF};
constexpr unsigned char kOggSignature[] = {'O', 'g', 'g', 'S'};
constexpr unsigned char kGzipSignature[] = {0x1F, 0x8B};

struct Signature {
  const unsigned char* bytes;
  size_t length;
};

const Signature kCompressedSignatures[] = {
    {kPngSignature, sizeof kPngSignature},
    {kJpegSignature, sizeof kJpegSignature},
    {kOggSignature, sizeof kOggSignature},
    {kGzipSignature, sizeof kGzipSignature},
};

// Deflate, method 8; no flags; time 0; extra flags 2 (the slowest, best compression); the
// operating system 255 (unknown), so that the member does not tell where it was made.
constexpr unsigned char kGzipHeader[] = {0x1F, 0x8B, 8, 0, 0, 0, 0, 0, 2, 0xFF};
constexpr int kRawDeflateWindow = -15;
constexpr int kMemoryLevel = 9;

void putLittle32(std::string& out, uint32_t value) {
  for (int i = 0; i < 4; ++i) out.push_back(static_cast<char>((value >> (8 * i)) & 0xFF));
}

// An octal number of width - 1 digits and a terminating zero, into a field of width bytes.
void putOctal(char* field, size_t width, unsigned long long value) {
  field[width - 1] = '\0';
  for (size_t i = width - 1; i > 0; --i) {
    field[i - 1] = static_cast<char>('0' + (value & 7));
    value >>= 3;
  }
}

}  // namespace

bool isCompressedAlready(const std::string& data) {
  for (const Signature& signature : kCompressedSignatures) {
    if (data.size() >= signature.length &&
        std::memcmp(data.data(), signature.bytes, signature.length) == 0) {
      return true;
    }
  }
  return false;
}

bool makeGzipMember(const std::string& data, std::string* member) {
  if (data.size() > static_cast<size_t>(INT_MAX)) return false;
  z_stream stream{};
  if (deflateInit2(&stream, Z_BEST_COMPRESSION, Z_DEFLATED, kRawDeflateWindow, kMemoryLevel,
                   Z_DEFAULT_STRATEGY) != Z_OK) {
    return false;
  }
  uLong bound = deflateBound(&stream, static_cast<uLong>(data.size()));
  std::string out(reinterpret_cast<const char*>(kGzipHeader), sizeof kGzipHeader);
  out.resize(sizeof kGzipHeader + bound);
  stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.data()));
  stream.avail_in = static_cast<uInt>(data.size());
  stream.next_out = reinterpret_cast<Bytef*>(out.data() + sizeof kGzipHeader);
  stream.avail_out = static_cast<uInt>(bound);
  int result = deflate(&stream, Z_FINISH);
  size_t written = stream.total_out;
  deflateEnd(&stream);
  if (result != Z_STREAM_END) return false;
  out.resize(sizeof kGzipHeader + written);
  uLong crc =
      crc32(0L, reinterpret_cast<const Bytef*>(data.data()), static_cast<uInt>(data.size()));
  putLittle32(out, static_cast<uint32_t>(crc));
  putLittle32(out, static_cast<uint32_t>(data.size()));
  *member = std::move(out);
  return true;
}

std::string makeTarHeader(const std::string& name, size_t size) {
  char header[kTarBlock] = {};
  // A name of the field's full length has no terminating zero, as ustar allows.
  std::copy_n(name.data(), std::min(name.size(), kTarNameBytes), header);
  putOctal(header + 100, 8, 0644);  // mode
  putOctal(header + 108, 8, 0);     // owner
  putOctal(header + 116, 8, 0);     // group
  putOctal(header + 124, 12, size);
  putOctal(header + 136, 12, 0);  // modification time
  header[156] = '0';              // a regular file
  std::memcpy(header + 257, "ustar", 6);
  std::copy_n("00", 2, header + 263);  // the version, without a terminating zero
  putOctal(header + 329, 8, 0);        // device numbers
  putOctal(header + 337, 8, 0);
  // The checksum is the sum of the header's bytes with its own field counted as blanks.
  std::memset(header + 148, ' ', 8);
  unsigned sum = 0;
  for (char byte : header) sum += static_cast<unsigned char>(byte);
  putOctal(header + 148, 7, sum);
  header[155] = ' ';
  return std::string(header, sizeof header);
}

size_t tarPadding(size_t size) { return (kTarBlock - size % kTarBlock) % kTarBlock; }
