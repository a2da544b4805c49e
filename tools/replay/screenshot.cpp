// The pixels are read through SDL's own format conversion, so the file shows the colours the
// reader sees whatever the surface's depth. The encoder writes no time or other varying
// field, so the same picture always gives the same bytes.
#include "screenshot.h"

#include <fstream>

#include "play/pixels.h"
#include "play/png_writer.h"

int writeScreenshot(SDL_Surface* surface, const std::string& path) {
  if (!surface) return ShotNoPicture;
  std::string png = encodePng(surface->w, surface->h, [surface](int x, int y) {
    Rgb colour = pixelAt(surface, x, y);
    return PngColour{colour.r, colour.g, colour.b};
  });
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(png.data(), static_cast<std::streamsize>(png.size()));
  out.close();
  return out ? ShotWritten : ShotNotWritten;
}
