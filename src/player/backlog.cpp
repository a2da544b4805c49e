/*
 * Keeps a bounded history in a ring: logical entry i lies in slot (first + i) % capacity, so
 * dropping the oldest moves an index instead of the entries. The ring owns a copy of each text and
 * frees it when the entry is overwritten or cleared.
 */
#include "player/backlog.h"

#include <cstring>

#include "core/engine_alloc.h"

Backlog* createBacklog(int capacity) {
  if (capacity < 1) return nullptr;
  auto* backlog = static_cast<Backlog*>(engineCalloc(1, sizeof(Backlog)));
  if (!backlog) return nullptr;
  backlog->entries =
      static_cast<BacklogEntry*>(engineCalloc(static_cast<size_t>(capacity), sizeof(BacklogEntry)));
  if (!backlog->entries) {
    engineFree(backlog);
    return nullptr;
  }
  backlog->capacity = capacity;
  return backlog;
}

void clearBacklog(Backlog* backlog) {
  if (!backlog) return;
  for (int i = 0; i < backlog->count; ++i) {
    BacklogEntry& entry = backlog->entries[(backlog->first + i) % backlog->capacity];
    engineFree(entry.text);
    entry.text = nullptr;
  }
  backlog->first = 0;
  backlog->count = 0;
}

void destroyBacklog(Backlog* backlog) {
  if (!backlog) return;
  clearBacklog(backlog);
  engineFree(backlog->entries);
  engineFree(backlog);
}

int backlogAdd(Backlog* backlog, int kind, const char* text) {
  if (!backlog || !backlog->entries || !text) return 1;
  // On an empty backlog the index is -1, which gives null and skips the comparison. Only messages
  // are compared, so a repeated choice is kept.
  const BacklogEntry* newest = backlogEntry(backlog, backlog->count - 1);
  if (newest && newest->kind == kind && kind == BacklogMessage &&
      std::strcmp(newest->text, text) == 0) {
    return 0;
  }
  // Copied before anything is dropped, so a failed copy leaves the ring as it was.
  char* copy = engineStrdup(text);
  if (!copy) return 1;
  if (backlog->count == backlog->capacity) {
    engineFree(backlog->entries[backlog->first].text);
    backlog->entries[backlog->first] = BacklogEntry{kind, copy};
    // The new entry took the oldest one's slot; with capacity 3 and first 2, slot 2 becomes the
    // newest and first wraps to 0.
    backlog->first = (backlog->first + 1) % backlog->capacity;
    return 0;
  }
  backlog->entries[(backlog->first + backlog->count) % backlog->capacity] = BacklogEntry{kind, copy};
  ++backlog->count;
  return 0;
}

int backlogCount(const Backlog* backlog) { return backlog ? backlog->count : 0; }

const BacklogEntry* backlogEntry(const Backlog* backlog, int i) {
  if (!backlog || i < 0 || i >= backlog->count) return nullptr;
  return &backlog->entries[(backlog->first + i) % backlog->capacity];
}
