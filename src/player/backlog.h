// The last messages the reader saw, and the choices taken, oldest first, for the backlog the
// reader opens with the wheel or PageUp when the game switches the comfort on.
#pragma once

enum BacklogKind { BacklogMessage = 0, BacklogChoice = 1 };

struct BacklogEntry {
  int kind;    // BacklogKind
  char* text;  // owned
};

struct Backlog {
  BacklogEntry* entries;  // a ring of capacity entries
  int capacity;
  int first;  // the oldest
  int count;
};

constexpr int kBacklogCapacity = 100;

Backlog* createBacklog(int capacity);  // null when memory is short or capacity < 1
void destroyBacklog(Backlog* backlog);  // null is ignored
// Adds the text as the newest entry, dropping the oldest when full; 1 (nothing changes) when
// memory is short. A message equal to the newest message is not added again (a save loaded
// shows its message anew).
int backlogAdd(Backlog* backlog, int kind, const char* text);
int backlogCount(const Backlog* backlog);
// Entry i, 0 the oldest; null when out of range.
const BacklogEntry* backlogEntry(const Backlog* backlog, int i);
void clearBacklog(Backlog* backlog);
