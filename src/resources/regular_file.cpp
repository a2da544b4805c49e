// The descriptor is opened with O_NONBLOCK, so that a pipe without a writer does not hold the
// open, and the file is examined through it, so that nothing can swap the name for another
// file between the look and the open. A regular file then gets its blocking mode back before
// it becomes a stream, and reads from it behave as after a plain fopen. A read at an offset
// uses pread, which leaves the descriptor's position, and with it the stream's, untouched.
//
// An entry of a folder is first opened without following a link in its last part, which is
// all an ordinary file costs. Only when that part is a link is the path resolved (realpath)
// and compared with the folder's resolved path; the resolved path, which holds no link, is
// then opened, again without following one, so that a link put there meanwhile is refused.
#include "resources/regular_file.h"

#include <errno.h>
#include <fcntl.h>
#include <limits.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>

#include "core/engine_alloc.h"

namespace {

constexpr int kOpenFlags = O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC;

// True when fd is a regular file, now in blocking mode; its size goes to size.
bool makeRegularAndBlocking(int fd, long long* size) {
  struct stat info;
  if (fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) return false;
  int flags = fcntl(fd, F_GETFL);
  if (flags < 0 || fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) != 0) return false;
  *size = info.st_size;
  return true;
}

// True when resolved names something inside the folder's resolved path, not the folder itself.
bool liesInside(const char* resolved, const char* folder) {
  size_t length = std::strlen(folder);
  if (length == 1 && folder[0] == '/') return resolved[1] != '\0';
  return std::strncmp(resolved, folder, length) == 0 && resolved[length] == '/' &&
         resolved[length + 1] != '\0';
}

// The descriptor of the file the link at path leads to, when that lies inside the folder.
int openLinkedInside(const char* path, const char* resolvedFolder) {
  char resolved[PATH_MAX];
  if (!realpath(path, resolved) || !liesInside(resolved, resolvedFolder)) return -1;
  return open(resolved, kOpenFlags | O_NOFOLLOW);
}

// The stream of fd when it is a regular file; fd is closed otherwise.
FILE* regularStream(int fd, long long* size) {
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

}  // namespace

FILE* openRegularFile(const char* path, long long* size) {
  if (!path) return nullptr;
  return regularStream(open(path, kOpenFlags), size);
}

FILE* openRegularFileInside(const char* path, const char* resolvedFolder, long long* size) {
  if (!path || !resolvedFolder) return nullptr;
  int fd = open(path, kOpenFlags | O_NOFOLLOW);
  // A link in the last part is refused with ELOOP (EMLINK on some systems).
  if (fd < 0 && (errno == ELOOP || errno == EMLINK)) fd = openLinkedInside(path, resolvedFolder);
  return regularStream(fd, size);
}

char* resolveFolder(const char* folder) {
  char resolved[PATH_MAX];
  if (!folder || !realpath(folder, resolved)) return nullptr;
  return engineStrdup(resolved);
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
