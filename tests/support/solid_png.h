// PNG files of one colour at any size, made in milliseconds however large the picture, for
// tests and benchmarks of what a huge picture costs. Every row of such a picture is the same,
// so the deflate data of a band of rows is made once and repeated: each band is compressed by a
// fresh stream that ends on a full flush, which refers to nothing before it and ends on a byte,
// so copies of it can follow one another, and one empty final block closes the stream. The
// zlib checksum of the whole is combined from the band's.
#pragma once

#include <zlib.h>

#include <cstdint>
#include <string>

#include "play/png_writer.h"

namespace solid_png {

// The raw deflate data of rows copies of row, ending on a full flush (no final block).
inline std::string deflateBand(const std::string& row, uint32_t rows) {
  std::string band;
  band.reserve(row.size() * rows);
  for (uint32_t i = 0; i < rows; ++i) band += row;
  z_stream stream{};
  deflateInit2(&stream, 9, Z_DEFLATED, -15, 9, Z_DEFAULT_STRATEGY);
  std::string out(deflateBound(&stream, band.size()) + 16, '\0');
  stream.next_in = reinterpret_cast<Bytef*>(band.data());
  stream.avail_in = static_cast<uInt>(band.size());
  stream.next_out = reinterpret_cast<Bytef*>(out.data());
  stream.avail_out = static_cast<uInt>(out.size());
  deflate(&stream, Z_FULL_FLUSH);
  out.resize(out.size() - stream.avail_out);
  deflateEnd(&stream);
  return out;
}

// The zlib checksum (Adler-32) of rows copies of row.
inline uLong bandChecksum(const std::string& row, uint32_t rows) {
  uLong sum = adler32(0, nullptr, 0);
  for (uint32_t i = 0; i < rows; ++i) {
    sum = adler32(sum, reinterpret_cast<const Bytef*>(row.data()), static_cast<uInt>(row.size()));
  }
  return sum;
}

}  // namespace solid_png

// A width x height 8-bit RGB PNG of one colour. Its file grows with the picture's area at
// about a thousandth of its raw size.
inline std::string solidPngOfAnySize(uint32_t width, uint32_t height, PngColour colour) {
  using namespace png_writer;
  std::string row(1 + 3 * static_cast<size_t>(width), '\0');  // filter byte 0: none
  for (size_t x = 0; x < width; ++x) {
    row[1 + 3 * x] = static_cast<char>(colour.r);
    row[2 + 3 * x] = static_cast<char>(colour.g);
    row[3 + 3 * x] = static_cast<char>(colour.b);
  }
  uint32_t bandRows = static_cast<uint32_t>((1u << 20) / row.size());
  if (bandRows < 1) bandRows = 1;
  if (bandRows > height) bandRows = height;
  uint32_t bands = bandRows ? height / bandRows : 0;
  uint32_t restRows = height - bands * bandRows;
  std::string data = "\x78\x9c";  // zlib header: deflate, 32 KiB window
  uLong sum = adler32(0, nullptr, 0);
  if (bands > 0) {
    std::string band = solid_png::deflateBand(row, bandRows);
    uLong bandSum = solid_png::bandChecksum(row, bandRows);
    auto bandLength = static_cast<z_off_t>(row.size() * bandRows);
    for (uint32_t i = 0; i < bands; ++i) {
      data += band;
      sum = adler32_combine(sum, bandSum, bandLength);
    }
  }
  if (restRows > 0) {
    data += solid_png::deflateBand(row, restRows);
    sum = adler32_combine(sum, solid_png::bandChecksum(row, restRows),
                          static_cast<z_off_t>(row.size() * restRows));
  }
  data += std::string("\x03\x00", 2);  // an empty final block of fixed codes
  putBig32(data, static_cast<uint32_t>(sum));

  std::string out = "\x89PNG\r\n\x1a\n";
  std::string header;
  putBig32(header, width);
  putBig32(header, height);
  header += std::string("\x08\x02\x00\x00\x00", 5);  // 8 bits, RGB, no interlace
  putChunk(out, "IHDR", header);
  putChunk(out, "IDAT", data);
  putChunk(out, "IEND", "");
  return out;
}
