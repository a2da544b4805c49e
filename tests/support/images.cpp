/*
 * Builds a BMP in a string: a 54-byte header written field by field in little-endian order, then
 * the rows of pixels. The order of the puts is the file's layout, so none of them can move.
 * solidBmp takes the same path with a box of no size.
 */
#include "support/images.h"

#include <cstdint>

namespace {

void put16(std::string& out, uint32_t value) {
  out.push_back(static_cast<char>(value & 0xFF));
  out.push_back(static_cast<char>((value >> 8) & 0xFF));
}

void put32(std::string& out, uint32_t value) {
  put16(out, value & 0xFFFF);
  put16(out, value >> 16);
}

}  // namespace

std::string boxBmp(int width, int height, Rgb background, int x, int y, int boxWidth, int boxHeight,
                   Rgb box) {
  // Rounds a row up to a multiple of 4 bytes: width 2 gives 6 + 3 = 9, and clearing the two low
  // bits leaves 8.
  int rowBytes = (width * 3 + 3) & ~3;
  uint32_t pixelBytes = static_cast<uint32_t>(rowBytes * height);
  std::string out = "BM";
  put32(out, 54 + pixelBytes);
  put32(out, 0);
  put32(out, 54);
  put32(out, 40);
  put32(out, static_cast<uint32_t>(width));
  put32(out, static_cast<uint32_t>(height));
  put16(out, 1);
  put16(out, 24);
  put32(out, 0);
  put32(out, pixelBytes);
  put32(out, 2835);
  put32(out, 2835);
  put32(out, 0);
  put32(out, 0);
  // Rows are stored bottom-up, each pixel as blue, green, red, each row padded to 4 bytes.
  for (int row = height - 1; row >= 0; --row) {
    int written = 0;
    for (int column = 0; column < width; ++column) {
      bool inside = column >= x && column < x + boxWidth && row >= y && row < y + boxHeight;
      Rgb c = inside ? box : background;
      out.push_back(static_cast<char>(c.b));
      out.push_back(static_cast<char>(c.g));
      out.push_back(static_cast<char>(c.r));
      written += 3;
    }
    for (; written < rowBytes; ++written) out.push_back('\0');
  }
  return out;
}

std::string solidBmp(int width, int height, Rgb colour) {
  // With a box width of 0, column < 0 + 0 holds for no column, so every pixel gets the background.
  return boxBmp(width, height, colour, 0, 0, 0, 0, colour);
}
