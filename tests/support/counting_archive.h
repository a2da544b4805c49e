// An archive that passes every operation on to another and counts what was asked of it, so
// that a test sees how often the code above opens entries, how often it reads on at an
// entry's end, and how much it asks for at once. It owns the archive beneath: destroying the
// counting archive destroys that one too.
#pragma once

#include "resources/archive.h"

struct CountingArchive {
  Archive archive;  // what the code under test is handed
  Archive* inner;
  int opens;        // entries opened, by name or by index
  int readsAtEnd;   // getChar or read calls that found the entry already at its end
  int largestRead;  // the most bytes one read asked for
};

// A counting archive over inner, which it then owns; null, with inner left to the caller,
// when there is no memory for it.
CountingArchive* countArchive(Archive* inner);
