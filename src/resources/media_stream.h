// Turns an open archive entry into an SDL_RWops stream for SDL_image and SDL_mixer.
#pragma once

#include <SDL/SDL.h>

struct Archive;

// Opens the entry and returns a stream over it, or null (no such entry, archive busy, or no
// memory). The stream's close closes the entry but does not free the stream object: whoever
// received the stream frees it with SDL_FreeRW once it has been closed.
SDL_RWops* openArchiveStream(Archive* archive, const char* name);
