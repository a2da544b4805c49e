// Pictures of the screen as PNG files, written with zlib alone (the engine's own dependency),
// so that a replay's pictures can be compared byte for byte and opened by any viewer.
#pragma once

#include <SDL/SDL.h>

#include <string>

enum ScreenshotResult { ShotWritten = 0, ShotNoPicture = 1, ShotNotWritten = 2 };

// Writes the surface as an 8-bit RGB PNG file at path, replacing what was there.
int writeScreenshot(SDL_Surface* surface, const std::string& path);
