// An SDL_RWops over the one open entry of an archive, so that SDL_image and SDL_mixer can
// decode straight from an archive. The stream keeps only the archive pointer; the archive's
// operations do the work, and SDL's error text tells a caller what went wrong. Closing the
// stream closes the entry but leaves the stream object to whoever received it, who frees it
// with SDL_FreeRW.
#include "resources/media_stream.h"

#include <cstring>

#include "core/library_faults.h"
#include "resources/archive.h"

namespace {

Archive* archiveOf(SDL_RWops* stream) {
  return static_cast<Archive*>(stream->hidden.unknown.data1);
}

int SDLCALL streamSeek(SDL_RWops* stream, int offset, int whence) {
  Archive* archive = archiveOf(stream);
  if (archiveSeek(archive, offset, whence) != 0) {
    SDL_SetError("SDL_RWops on Velbrook : Error seeking in datastream");
    return -1;
  }
  return archiveTell(archive);
}

constexpr char kReadError[] = "SDL_RWops on Velbrook : Error reading from datastream";

// A damaged picture can make a decoder read on at the end once for every pixel it still
// expects; formatting the same error text each time would cost a microsecond a read, so it is
// set only when it is not already the current error.
int SDLCALL streamRead(SDL_RWops* stream, void* buffer, int size, int maxnum) {
  int items = archiveRead(archiveOf(stream), buffer, size, maxnum);
  if (items == 0) {
    const char* current = SDL_GetError();
    if (!current || std::strcmp(current, kReadError) != 0) SDL_SetError("%s", kReadError);
  }
  return items;
}

int SDLCALL streamWrite(SDL_RWops*, const void*, int, int) {
  SDL_SetError("SDL_RWops on Velbrook : Writing is not support ");
  return 0;
}

int SDLCALL streamClose(SDL_RWops* stream) {
  archiveCloseEntry(archiveOf(stream));
  return 0;
}

}  // namespace

SDL_RWops* openArchiveStream(Archive* archive, const char* name) {
  if (archiveOpenEntry(archive, name) != ArchiveOk) return nullptr;
  SDL_RWops* stream = libraryCallFails() ? nullptr : SDL_AllocRW();
  if (!stream) {
    archiveCloseEntry(archive);
    return nullptr;
  }
  stream->seek = streamSeek;
  stream->read = streamRead;
  stream->write = streamWrite;
  stream->close = streamClose;
  stream->hidden.unknown.data1 = archive;
  return stream;
}
