// Opening archives as the engine does: the gzip layer over the first registered source that
// serves the name. It sits above the sources and the gzip layer it puts together, so that none
// of them needs to know of the others.
#pragma once

#include "core/engine_context.h"

struct Archive;
struct MemoryEntry;
struct SourceRegistry;

// The game's media archives and the engine context's slot each goes in: the pictures and the
// audio find them there.
inline constexpr EngineArchive kGameArchives[] = {
    {"ga", EngineSlotImageArchive},
    {"ma", EngineSlotMusicArchive},
    {"sa", EngineSlotSoundArchive},
};
inline constexpr int kGameArchiveCount = 3;

// The gzip layer over the source, which it then owns; null (the source destroyed) when the
// layer cannot be made, or for a null source.
Archive* overGzipLayer(Archive* source);

// The gzip layer over the first source that yields an archive of that name, or null.
Archive* openArchive(const char* name, SourceRegistry* registry);

// The engine's way of opening an archive by name: a registry with the tar source first and
// the directory source second, used for one openArchive and destroyed again.
Archive* openGameArchive(const char* name);
// The memory source under the gzip layer, as the engine's own archives are handed out, so that
// an entry holding a gzip member reads decompressed; null as for openMemorySource.
Archive* openMemoryArchive(const MemoryEntry* entries, int count);

// The engine context's services as far as reading the game's archives needs them: the archives
// opened as the engine opens them, and no layer manager, audio or library. For what only reads
// a game (the checker).
const EngineServices* gameArchiveServices();
