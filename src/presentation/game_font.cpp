// The face is read whole into memory and the font library reads it from there, rather than
// from a stream over the archive entry: the font library reads its file for as long as the
// face is open, and an archive has only one open entry, so a face open on "ta" would keep
// every scenario file and document of the game from being read. The memory belongs to the
// stream the face is opened from, whose close (when the face is closed) frees both.
#include "presentation/game_font.h"

#include <SDL/SDL.h>
#include <SDL/SDL_ttf.h>

#include <cstdio>
#include <cstring>

#include "core/engine_alloc.h"
#include "core/startup_log.h"
#include "presentation/font_path.h"
#include "presentation/glyph_cache.h"
#include "presentation/layer_manager.h"
#include "resources/archive.h"
#include "resources/media_stream.h"

namespace {

// The face file's bytes and the reading position of the stream over them.
struct FaceBytes {
  unsigned char* data;
  int size;
  int position;
};

FaceBytes* faceBytesOf(SDL_RWops* stream) {
  return static_cast<FaceBytes*>(stream->hidden.unknown.data1);
}

int SDLCALL faceSeek(SDL_RWops* stream, int offset, int whence) {
  FaceBytes* bytes = faceBytesOf(stream);
  long long base = whence == RW_SEEK_SET   ? 0
                   : whence == RW_SEEK_CUR ? bytes->position
                                           : bytes->size;
  long long target = base + offset;
  if ((whence != RW_SEEK_SET && whence != RW_SEEK_CUR && whence != RW_SEEK_END) || target < 0 ||
      target > bytes->size) {
    SDL_SetError("the game's font: seek outside the face file");
    return -1;
  }
  bytes->position = static_cast<int>(target);
  return bytes->position;
}

int SDLCALL faceRead(SDL_RWops* stream, void* buffer, int size, int maxnum) {
  FaceBytes* bytes = faceBytesOf(stream);
  if (size <= 0 || maxnum <= 0) return 0;
  int items = (bytes->size - bytes->position) / size;
  if (items > maxnum) items = maxnum;
  std::memcpy(buffer, bytes->data + bytes->position, static_cast<size_t>(items) * size);
  bytes->position += items * size;
  return items;
}

int SDLCALL faceWrite(SDL_RWops*, const void*, int, int) {
  SDL_SetError("the game's font: the face file cannot be written");
  return 0;
}

int SDLCALL faceClose(SDL_RWops* stream) {
  FaceBytes* bytes = faceBytesOf(stream);
  engineFree(bytes->data);
  engineFree(bytes);
  SDL_FreeRW(stream);
  return 0;
}

// The whole entry, read through the archive's stream adapter and closed again, or null. The
// size comes from the archive, which knows it without decoding a compressed entry.
unsigned char* readEntry(Archive* archive, const char* name, int* size) {
  SDL_RWops* entry = openArchiveStream(archive, name);
  if (!entry) return nullptr;
  int length = archiveEntrySize(archive);
  auto* data =
      length > 0 ? static_cast<unsigned char*>(engineMalloc(static_cast<size_t>(length))) : nullptr;
  if (data && SDL_RWread(entry, data, 1, length) != length) {
    engineFree(data);
    data = nullptr;
  }
  SDL_RWclose(entry);
  SDL_FreeRW(entry);
  *size = length;
  return data;
}

// A stream that owns the bytes, or null (the bytes freed) when memory is short.
SDL_RWops* openFaceStream(unsigned char* data, int size) {
  auto* bytes = static_cast<FaceBytes*>(engineMalloc(sizeof(FaceBytes)));
  SDL_RWops* stream = bytes ? SDL_AllocRW() : nullptr;
  if (!stream) {
    engineFree(bytes);
    engineFree(data);
    return nullptr;
  }
  *bytes = FaceBytes{data, size, 0};
  stream->seek = faceSeek;
  stream->read = faceRead;
  stream->write = faceWrite;
  stream->close = faceClose;
  stream->hidden.unknown.data1 = bytes;
  return stream;
}

int refuse(const char* name, const char* reason) {
  if (startupLogOn()) {
    char step[200];
    std::snprintf(step, sizeof step, "cannot use the game's font %.120s, so the system face stays",
                  name);
    logStartupFailure(step, reason);
  }
  return 0;
}

}  // namespace

int useGameFont(LayerManager* manager, Archive* archive, const char* entryName) {
  if (!manager || !entryName || !entryName[0]) return 0;
  int size = 0;
  unsigned char* data = readEntry(archive, entryName, &size);
  if (!data) return refuse(entryName, "the scenario archive holds no such readable entry");
  SDL_RWops* stream = openFaceStream(data, size);
  if (!stream) return refuse(entryName, "out of memory");
  // The font owns the stream from here on, also when opening fails.
  TTF_Font* font = TTF_OpenFontIndexRW(stream, 1, kTextFontSize, 0);
  if (!font) return refuse(entryName, TTF_GetError());
  TTF_SetFontStyle(font, TTF_STYLE_NORMAL);
  if (manager->font) TTF_CloseFont(manager->font);
  // The new face may lie where the old one lay, and must not be taken for it.
  clearGlyphCache(manager->glyphCache);
  manager->font = font;
  return 1;
}
