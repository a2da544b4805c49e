// The folder's lock. Removing the lock file at the end needs care, since another play may
// have opened the file just before: it would then lock a file that no name leads to any more,
// while a third play makes a new one and locks that. So a play that gets the lock checks that
// the name still leads to the very file it locked, and otherwise starts over with the file
// that stands there now; the file is removed only while its lock is held.
#include "core/folder_lock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

namespace {

// The lock file this play holds, or -1.
int lockDescriptor = -1;

// A play that ends removes the file between another's opening and locking it; a few rounds
// are more than any number of plays ending at the same moment needs.
constexpr int kAttempts = 16;

bool sameFile(const struct stat& a, const struct stat& b) {
  return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

// True when the lock file's name leads to the file open as fd.
bool nameLeadsTo(int fd) {
  struct stat opened;
  struct stat named;
  return fstat(fd, &opened) == 0 && lstat(kFolderLockName, &named) == 0 && sameFile(opened, named);
}

}  // namespace

int lockWorkingFolder() {
  if (lockDescriptor >= 0) return FolderLockTaken;
  for (int attempt = 0; attempt < kAttempts; ++attempt) {
    // Read-only is enough for flock, and works on a lock file left read-only.
    int fd = open(kFolderLockName,
                  O_RDONLY | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC, 0666);
    if (fd < 0) return FolderLockNone;
    struct stat opened;
    if (fstat(fd, &opened) != 0 || !S_ISREG(opened.st_mode)) {
      close(fd);
      return FolderLockNone;
    }
    if (flock(fd, LOCK_EX | LOCK_NB) != 0) {
      int error = errno;
      close(fd);
      return error == EWOULDBLOCK ? FolderLockHeld : FolderLockNone;
    }
    if (nameLeadsTo(fd)) {
      lockDescriptor = fd;
      return FolderLockTaken;
    }
    close(fd);
  }
  return FolderLockNone;
}

void unlockWorkingFolder() {
  if (lockDescriptor < 0) return;
  if (nameLeadsTo(lockDescriptor)) (void)unlink(kFolderLockName);
  close(lockDescriptor);
  lockDescriptor = -1;
}
