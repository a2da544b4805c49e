// An encoder of plain 8-bit RGB PNG files, for the replay tool's screenshots and for the
// pictures that the tests and benchmarks write themselves. PNG is the format that carries a colour
// key through SDL_image: a tRNS chunk naming one colour becomes the picture's transparent colour.
#pragma once

#include <zlib.h>

#include <cstdint>
#include <functional>
#include <string>

struct PngColour {
  uint8_t r, g, b;
};

namespace png_writer {

inline void putBig32(std::string& out, uint32_t value) {
  for (int shift = 24; shift >= 0; shift -= 8) out.push_back(static_cast<char>(value >> shift));
}

inline void putChunk(std::string& out, const char* type, const std::string& data) {
  putBig32(out, static_cast<uint32_t>(data.size()));
  std::string body = std::string(type, 4) + data;
  out += body;
  putBig32(out, static_cast<uint32_t>(
                    crc32(0, reinterpret_cast<const Bytef*>(body.data()), body.size())));
}

}  // namespace png_writer

// The PNG of a width x height picture whose pixels come from the function; with a key, that
// colour is transparent.
inline std::string encodePng(int width, int height, const std::function<PngColour(int, int)>& pixel,
                             const PngColour* key = nullptr) {
  using namespace png_writer;
  std::string out = "\x89PNG\r\n\x1a\n";
  std::string header;
  putBig32(header, static_cast<uint32_t>(width));
  putBig32(header, static_cast<uint32_t>(height));
  header += std::string("\x08\x02\x00\x00\x00", 5);  // 8 bits, RGB, no interlace
  putChunk(out, "IHDR", header);
  if (key) {
    std::string transparent = {0, static_cast<char>(key->r), 0, static_cast<char>(key->g),
                               0, static_cast<char>(key->b)};
    putChunk(out, "tRNS", transparent);
  }
  std::string raw;
  raw.reserve(static_cast<size_t>(height) * (1 + 3 * static_cast<size_t>(width)));
  for (int y = 0; y < height; ++y) {
    raw.push_back(0);  // no filter
    for (int x = 0; x < width; ++x) {
      PngColour c = pixel(x, y);
      raw.push_back(static_cast<char>(c.r));
      raw.push_back(static_cast<char>(c.g));
      raw.push_back(static_cast<char>(c.b));
    }
  }
  uLongf packedSize = compressBound(raw.size());
  std::string packed(packedSize, '\0');
  compress2(reinterpret_cast<Bytef*>(packed.data()), &packedSize,
            reinterpret_cast<const Bytef*>(raw.data()), raw.size(), 6);
  packed.resize(packedSize);
  putChunk(out, "IDAT", packed);
  putChunk(out, "IEND", "");
  return out;
}
