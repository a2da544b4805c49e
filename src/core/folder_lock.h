// One play at a time in a working folder. Two plays of a game in one folder would each write
// the globals and the read marks they hold when they quit, and the one that quits last would
// throw away what the other gained. So a play holds an advisory lock (flock) on a file of its
// own in the working folder, ".tirnel.lock", for its whole run, and a second play finds it
// held and does not start. The file holds nothing; only its lock counts, and the system drops
// that when the process ends, however it ends, so a crash never leaves the folder locked. A
// play that ends removes the file, so that a folder holds only what the game saved there.
//
// A folder that cannot hold the file (a read-only folder or medium, or a file system without
// locks) is played without the lock: its saves fail there anyway. So is one whose lock file is
// no regular file, as when a game ships a link under that name: the lock file is opened
// without following links and never written, so that it is no way to write anywhere.
#pragma once

// The name of the lock file in the working folder.
constexpr char kFolderLockName[] = ".tirnel.lock";

enum FolderLock {
  FolderLockTaken = 0,  // this play holds the folder's lock
  FolderLockHeld = 1,   // another play holds it: this one must not start
  FolderLockNone = 2,   // the folder can hold no lock; the play goes on without one
};

// Takes the lock of the working folder; one of FolderLock.
int lockWorkingFolder();
// Removes the lock file and drops the lock when this play holds it; else does nothing.
void unlockWorkingFolder();
