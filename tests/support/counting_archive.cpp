/*
 * Hands each operation on an archive to the one beneath through a table of functions, raising
 * counters in a shared record on the way. countArchive joins the parts: the outer archive's state
 * points back to the record that contains it, and from there the functions find both the counters
 * and the inner archive.
 */
#include "support/counting_archive.h"

#include <algorithm>
#include <new>

namespace {

CountingArchive* countingOf(Archive* a) { return static_cast<CountingArchive*>(a->state); }
Archive* innerOf(Archive* a) { return countingOf(a)->inner; }

int countedGetChar(Archive* a) {
  int c = archiveGetChar(innerOf(a));
  if (c == -1) ++countingOf(a)->readsAtEnd;
  return c;
}

int countedRead(Archive* a, void* buffer, int itemSize, int itemCount) {
  CountingArchive* counting = countingOf(a);
  counting->largestRead = std::max(counting->largestRead, itemSize * itemCount);
  int got = archiveRead(counting->inner, buffer, itemSize, itemCount);
  // A request for no bytes can get 0 away from the end too, so it is not counted: 0 back from 1 x
  // 16 adds one, 0 back from 1 x 0 adds nothing.
  if (got == 0 && itemSize > 0 && itemCount > 0) ++counting->readsAtEnd;
  return got;
}

const ArchiveOps kCountingOps = {
    [](Archive* a, const char* name) {
      ++countingOf(a)->opens;
      return archiveOpenEntry(innerOf(a), name);
    },
    [](Archive* a, int index) {
      ++countingOf(a)->opens;
      return archiveOpenEntryAt(innerOf(a), index);
    },
    [](Archive* a, const char* name) { return archiveFindEntry(innerOf(a), name); },
    [](Archive* a) { return archiveEntryCount(innerOf(a)); },
    [](Archive* a) {
      // The inner pointer lives in the record, so this has to come before the delete.
      archiveDestroy(innerOf(a));
      delete countingOf(a);
    },
    countedGetChar,
    countedRead,
    [](Archive* a, int offset, int origin) { return archiveSeek(innerOf(a), offset, origin); },
    [](Archive* a) { return archiveEntrySize(innerOf(a)); },
    [](Archive* a) { return archiveTell(innerOf(a)); },
    [](Archive* a) { return archiveAtEnd(innerOf(a)); },
    [](Archive* a) { return archiveCloseEntry(innerOf(a)); },
};

}  // namespace

CountingArchive* countArchive(Archive* inner) {
  auto* counting = new (std::nothrow) CountingArchive{{nullptr, &kCountingOps}, inner, 0, 0, 0};
  if (counting) counting->archive.state = counting;
  return counting;
}
