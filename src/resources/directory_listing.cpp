// POSIX directory listing. Each item is opened relative to the directory itself (so no path is
// built) and examined through the opened descriptor, which tells regular files from everything
// else without a window in which the item could be swapped for another. Opening without
// blocking keeps a named pipe from stalling the listing; it is then passed over as not regular.
#include "resources/directory_listing.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>

namespace {

DIR* dirOf(DirectoryListing* listing) { return static_cast<DIR*>(listing->handle); }

// The size of the named item when it is a regular file that opens for reading, else -1.
long long readableFileSize(DIR* dir, const char* name) {
  int fd = openat(dirfd(dir), name, O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  if (fd < 0) return -1;
  struct stat info;
  long long size = -1;
  if (fstat(fd, &info) == 0 && S_ISREG(info.st_mode)) size = info.st_size;
  close(fd);
  return size;
}

}  // namespace

bool openDirectoryListing(DirectoryListing* listing, const char* directory) {
  listing->handle = opendir(directory);
  return listing->handle != nullptr;
}

bool nextDirectoryItem(DirectoryListing* listing, DirectoryItem* item) {
  DIR* dir = dirOf(listing);
  if (!dir) return false;
  while (const dirent* found = readdir(dir)) {
    long long size = readableFileSize(dir, found->d_name);
    if (size < 0) continue;
    item->name = found->d_name;
    item->size = static_cast<int>(static_cast<uint32_t>(size));
    return true;
  }
  return false;
}

void closeDirectoryListing(DirectoryListing* listing) {
  if (listing->handle) closedir(dirOf(listing));
  listing->handle = nullptr;
}
