// The descriptor is opened with O_NONBLOCK, so that a pipe without a writer does not hold the
// open, and the file is examined through it, so that nothing can swap the name for another
// file between the look and the open. A regular file then gets its blocking mode back before
// it becomes a stream, and reads from it behave as after a plain fopen. A read at an offset
// uses pread, which leaves the descriptor's position, and with it the stream's, untouched.
#include "resources/regular_file.h"

#include <errno.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// True when fd is a regular file, now in blocking mode; its size goes to size.
bool makeRegularAndBlocking(int fd, long long* size) {
  struct stat info;
  if (fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) return false;
  int flags = fcntl(fd, F_GETFL);
  if (flags < 0 || fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) != 0) return false;
  *size = info.st_size;
  return true;
}

}  // namespace

FILE* openRegularFile(const char* path, long long* size) {
  if (!path) return nullptr;
  int fd = open(path, O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  if (fd < 0) return nullptr;
  long long found = 0;
  FILE* file = makeRegularAndBlocking(fd, &found) ? fdopen(fd, "rb") : nullptr;
  if (!file) {
    close(fd);
    return nullptr;
  }
  if (size) *size = found;
  return file;
}

size_t readFileAt(FILE* file, long long offset, void* buffer, size_t size) {
  int fd = fileno(file);
  size_t done = 0;
  while (done < size) {
    ssize_t got = pread(fd, static_cast<char*>(buffer) + done, size - done,
                        static_cast<off_t>(offset + static_cast<long long>(done)));
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) break;
    done += static_cast<size_t>(got);
  }
  return done;
}
