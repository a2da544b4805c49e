/*
 * Opens archives by name or from memory and hands each out behind the gzip layer. A name is tried
 * against a short-lived registry, tar before directory, while memory entries skip it. The service
 * table offers the same opener with a null layer manager.
 */
#include "resources/game_archive.h"

#include <iterator>

#include "resources/archive.h"
#include "resources/directory_source.h"
#include "resources/gzip_layer.h"
#include "resources/memory_source.h"
#include "resources/tar_source.h"

// Takes ownership of the source, which is destroyed if no layer can be made; a null source passes
// through, so openers' results need no check.
Archive* overGzipLayer(Archive* source) {
  if (!source) return nullptr;
  Archive* layer = createGzipLayer();
  if (!layer) {
    archiveDestroy(source);
    return nullptr;
  }
  setGzipSource(layer, source);
  return layer;
}

Archive* openArchive(const char* name, SourceRegistry* registry) {
  return overGzipLayer(openSource(registry, name));
}

Archive* openGameArchive(const char* name) {
  SourceRegistry* registry = createSourceRegistry();
  if (!registry) return nullptr;
  Archive* archive = nullptr;
  // A regular file of the name is a tar file; only a directory falls through to the second.
  if (registerSource(registry, probeTar, openTarSource) == 0 &&
      registerSource(registry, probeDirectory, openDirectorySource) == 0) {
    archive = openArchive(name, registry);
  }
  // Constructors receive only the name, so the archive does not depend on the registry.
  destroySourceRegistry(registry);
  return archive;
}

Archive* openMemoryArchive(const MemoryEntry* entries, int count) {
  return overGzipLayer(openMemorySource(entries, count));
}

static_assert(std::size(kGameArchives) == kGameArchiveCount, "the count names every archive");

namespace {

// Values are matched by position, so their order must follow the fields of EngineServices.
const EngineServices kGameArchiveServices = {
    kGameArchives,
    kGameArchiveCount,
    openGameArchive,
    archiveDestroy,
    []() -> LayerManager* { return nullptr; },
    [](LayerManager*) {},
    [](LayerManager*) -> SDL_Surface* { return nullptr; },
    [] {},
    [](LayerManager*, SDL_Rect*) { return false; },
    nullptr,
    nullptr,
    nullptr,
};

}  // namespace

const EngineServices* gameArchiveServices() { return &kGameArchiveServices; }
