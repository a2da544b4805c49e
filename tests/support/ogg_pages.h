// Ogg Vorbis files of any claimed or real length, made from a short committed one by rewriting
// its pages: each page carries its granule position (the samples decoded by its end), the
// serial number of its stream and a checksum over the page, so a page changed here gets its
// checksum made right again. Chaining copies of a file, each under a serial number of its own,
// gives a real stream as long as the copies together, which a Vorbis decoder plays through.
#pragma once

#include <cstdint>
#include <string>

namespace ogg_pages {

// The CRC of an Ogg page: polynomial 0x04c11db7, not reflected, starting from 0.
inline uint32_t pageCrc(const std::string& file, size_t start, size_t end) {
  uint32_t crc = 0;
  for (size_t i = start; i < end; ++i) {
    crc ^= static_cast<uint32_t>(static_cast<unsigned char>(file[i])) << 24;
    for (int b = 0; b < 8; ++b) crc = crc & 0x80000000u ? crc << 1 ^ 0x04c11db7u : crc << 1;
  }
  return crc;
}

inline void putLittle(std::string& file, size_t at, uint64_t value, int bytes) {
  for (int i = 0; i < bytes; ++i) file[at + i] = static_cast<char>(value >> (8 * i) & 0xff);
}

// The length of the page that starts at start (its header, segment table and body).
inline size_t pageLength(const std::string& file, size_t start) {
  size_t segments = static_cast<unsigned char>(file[start + 26]);
  size_t length = 27 + segments;
  for (size_t i = 0; i < segments; ++i) length += static_cast<unsigned char>(file[start + 27 + i]);
  return length;
}

inline void fixCrc(std::string& file, size_t start) {
  putLittle(file, start + 22, 0, 4);
  putLittle(file, start + 22, pageCrc(file, start, start + pageLength(file, start)), 4);
}

// The file with the granule position of its last page set to claim that many samples.
inline std::string claiming(std::string file, int64_t samples) {
  size_t last = file.rfind("OggS");
  if (last == std::string::npos) return file;
  putLittle(file, last + 6, static_cast<uint64_t>(samples), 8);
  fixCrc(file, last);
  return file;
}

// copies copies of the file one after another, the nth under serial number n + 1.
inline std::string chained(const std::string& file, int copies) {
  std::string out;
  out.reserve(file.size() * static_cast<size_t>(copies));
  for (int n = 0; n < copies; ++n) {
    std::string copy = file;
    for (size_t at = 0; at + 27 <= copy.size(); at += pageLength(copy, at)) {
      putLittle(copy, at + 14, static_cast<uint64_t>(n + 1), 4);
      fixCrc(copy, at);
    }
    out += copy;
  }
  return out;
}

}  // namespace ogg_pages
