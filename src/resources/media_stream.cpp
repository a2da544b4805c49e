// An SDL_RWops over the one open entry of an archive, so that SDL_image and SDL_mixer can
// decode straight from an archive. The stream keeps only the archive pointer; the archive's
// operations do the work, and SDL's error text tells a caller what went wrong. Closing the
// stream closes the entry but leaves the stream object to whoever received it, who frees it
// with SDL_FreeRW.
#include "resources/media_stream.h"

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

int SDLCALL streamRead(SDL_RWops* stream, void* buffer, int size, int maxnum) {
  int items = archiveRead(archiveOf(stream), buffer, size, maxnum);
  if (items == 0) SDL_SetError("SDL_RWops on Velbrook : Error reading from datastream");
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
