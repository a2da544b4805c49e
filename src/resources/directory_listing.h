// The platform's way of listing a directory archive: the names of the files directly inside
// one directory, in the order the system returns them. The listing reads the directory itself
// and opens an item only when the system does not tell that it is a regular file: what the
// system tells of an item's kind is enough to pass over subdirectories, the dot items, pipes,
// sockets and devices, and an item that is a link, or of a kind the system does not tell, is
// opened to see whether it is a readable file inside the directory (a link is followed only
// to a file whose resolved path lies inside the directory's resolved path). So a directory of
// a million files costs the reading of its names, not a million opens. A regular file that
// turns out unreadable is found so when it is opened. This is the POSIX version (opendir,
// readdir and the kind readdir reports); another platform puts its own beside it.
#pragma once

#include <climits>

struct DirectoryListing {
  void* handle;             // the platform's open directory
  const char* directory;    // as given to openDirectoryListing, which must outlive the listing
  int examined;             // items opened to tell whether they are files
  int itemsRead;            // items of any kind read from the directory
  int mostItems;            // the listing ends once this many were read; INT_MAX at the open
  char resolved[PATH_MAX];  // the directory's resolved path
  char path[PATH_MAX];      // work buffer for an examined item's path
};

// The item the listing last returned. The name stays valid until the next call.
struct DirectoryItem {
  const char* name;  // without any directory part
};

// True when the directory could be opened for listing; the listing is then closed with
// closeDirectoryListing.
bool openDirectoryListing(DirectoryListing* listing, const char* directory);
// True with the next file in item; false once the directory is exhausted.
bool nextDirectoryItem(DirectoryListing* listing, DirectoryItem* item);
void closeDirectoryListing(DirectoryListing* listing);
