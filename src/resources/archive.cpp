// The dispatch side of archives: one short wrapper per operation slot, the source registry
// that decides which source serves a name, and the openers that hand out every archive
// wrapped in the gzip layer.
//
// The entry wrappers tolerate an empty slot, which the gzip layer has until its first entry is
// opened: they answer as an exhausted, empty entry would. A null archive answers as an archive
// without entries, so that a missing resource archive is simply a place where nothing is found.
#include "resources/archive.h"

#include "core/array_growth.h"
#include "core/engine_alloc.h"

int archiveOpenEntry(Archive* archive, const char* name) {
  return archive ? archive->ops->openEntry(archive, name) : ArchiveNoEntry;
}

int archiveOpenEntryAt(Archive* archive, int index) {
  return archive ? archive->ops->openEntryAt(archive, index) : ArchiveNoEntry;
}

int archiveFindEntry(Archive* archive, const char* name) {
  return archive ? archive->ops->findEntry(archive, name) : -1;
}

int archiveEntryCount(Archive* archive) { return archive ? archive->ops->entryCount(archive) : 0; }

void archiveDestroy(Archive* archive) {
  if (archive) archive->ops->destroy(archive);
}

int archiveGetChar(Archive* archive) {
  if (!archive || !archive->ops->getChar) return -1;
  return archive->ops->getChar(archive);
}

int archiveRead(Archive* archive, void* buffer, int itemSize, int itemCount) {
  if (!archive || !archive->ops->read) return 0;
  return archive->ops->read(archive, buffer, itemSize, itemCount);
}

int archiveSeek(Archive* archive, int offset, int origin) {
  if (!archive || !archive->ops->seek) return origin >= 0 && origin <= 2 ? 0 : ArchiveBadOrigin;
  return archive->ops->seek(archive, offset, origin);
}

int archiveEntrySize(Archive* archive) {
  if (!archive || !archive->ops->entrySize) return 0;
  return archive->ops->entrySize(archive);
}

int archiveTell(Archive* archive) {
  if (!archive || !archive->ops->tell) return 0;
  return archive->ops->tell(archive);
}

int archiveAtEnd(Archive* archive) {
  if (!archive || !archive->ops->atEnd) return 1;
  return archive->ops->atEnd(archive);
}

int archiveCloseEntry(Archive* archive) {
  if (!archive || !archive->ops->closeEntry) return 0;
  return archive->ops->closeEntry(archive);
}

SourceRegistry* createSourceRegistry() {
  auto* registry = static_cast<SourceRegistry*>(engineMalloc(sizeof(SourceRegistry)));
  if (!registry) return nullptr;
  registry->count = 0;
  registry->capacity = 2;
  registry->sources = static_cast<ArchiveSource*>(engineMalloc(2 * sizeof(ArchiveSource)));
  if (!registry->sources) {
    engineFree(registry);
    return nullptr;
  }
  return registry;
}

int registerSource(SourceRegistry* registry, ArchiveProbe probe, ArchiveConstruct construct) {
  if (!registry) return -1;
  // The registry is made with room for 2, so the first capacity given here is never used.
  if (!growArrayOf(&registry->sources, &registry->capacity, registry->count + 1, 2)) return -1;
  registry->sources[registry->count++] = ArchiveSource{probe, construct};
  return 0;
}

Archive* openSource(SourceRegistry* registry, const char* name) {
  if (!registry || !name) return nullptr;
  for (int i = 0; i < registry->count; ++i) {
    const ArchiveSource& source = registry->sources[i];
    if (!source.probe(name)) continue;
    // A source that accepts the name but cannot build the archive does not end the search.
    if (Archive* archive = source.construct(name)) return archive;
  }
  return nullptr;
}

void destroySourceRegistry(SourceRegistry* registry) {
  if (!registry) return;
  engineFree(registry->sources);
  engineFree(registry);
}

bool clampedSeekTarget(int offset, int origin, int position, int size, int* target) {
  long long base;
  switch (origin) {
    case 0:
      base = 0;
      break;
    case 1:
      base = position;
      break;
    case 2:
      base = size;
      break;
    default:
      return false;
  }
  long long wanted = base + offset;
  if (wanted > size) wanted = size;
  if (wanted < 0) wanted = 0;
  *target = static_cast<int>(wanted);
  return true;
}
