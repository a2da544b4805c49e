// The registered lasting write, run at most once per process.
#include "core/lasting_writes.h"

namespace {

LastingWrite lastingWrite = nullptr;
bool written = false;

}  // namespace

void setLastingWrite(LastingWrite write) { lastingWrite = write; }

void writeWhatOutlivesThePlay() {
  if (written) return;
  written = true;
  if (lastingWrite) lastingWrite();
}
