// POSIX directory listing. readdir reports each item's kind where the file system knows it,
// which is what keeps the listing from opening the items themselves; an item the file system
// leaves unknown, or a link, is opened as an entry is (openRegularFileInside), so that a link
// out of the directory, a dangling one or one to a subdirectory is passed over.
#include "resources/directory_listing.h"

#include <dirent.h>
#include <stdlib.h>

#include <cstdio>

#include "resources/regular_file.h"

namespace {

DIR* dirOf(DirectoryListing* listing) { return static_cast<DIR*>(listing->handle); }

bool isDotItem(const char* name) {
  return name[0] == '.' && (name[1] == '\0' || (name[1] == '.' && name[2] == '\0'));
}

// True when the named item opens as a readable file inside the directory.
bool opensInside(DirectoryListing* listing, const char* name) {
  listing->examined++;
  int length =
      std::snprintf(listing->path, sizeof listing->path, "%s/%s", listing->directory, name);
  if (length < 0 || length >= static_cast<int>(sizeof listing->path)) return false;
  FILE* file = openRegularFileInside(listing->path, listing->resolved, nullptr);
  if (!file) return false;
  std::fclose(file);
  return true;
}

}  // namespace

bool openDirectoryListing(DirectoryListing* listing, const char* directory) {
  listing->handle = nullptr;
  listing->directory = directory;
  listing->examined = 0;
  listing->itemsRead = 0;
  listing->mostItems = INT_MAX;
  if (!directory || !realpath(directory, listing->resolved)) return false;
  listing->handle = opendir(directory);
  return listing->handle != nullptr;
}

bool nextDirectoryItem(DirectoryListing* listing, DirectoryItem* item) {
  DIR* dir = dirOf(listing);
  if (!dir) return false;
  while (listing->itemsRead < listing->mostItems) {
    const dirent* found = readdir(dir);
    if (!found) break;
    listing->itemsRead++;
    unsigned char kind = found->d_type;
    if (kind != DT_REG && kind != DT_LNK && kind != DT_UNKNOWN) continue;
    if (isDotItem(found->d_name)) continue;
    if (kind != DT_REG && !opensInside(listing, found->d_name)) continue;
    item->name = found->d_name;
    return true;
  }
  return false;
}

void closeDirectoryListing(DirectoryListing* listing) {
  if (listing->handle) closedir(dirOf(listing));
  listing->handle = nullptr;
}
