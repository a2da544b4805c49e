// The platform's way of listing a directory archive: the regular files directly inside one
// directory, each with its name and size, in the order the system returns them. Items that
// are not regular files (subdirectories, the dot items, pipes, devices) and files that cannot
// be opened for reading are passed over, so every item listed is a file the engine can read.
// This is the POSIX version (opendir, readdir, and a stat of each opened item); another
// platform puts its own beside it.
#pragma once

struct DirectoryListing {
  void* handle;  // the platform's open directory
};

// The item the listing last returned. The name stays valid until the next call.
struct DirectoryItem {
  const char* name;  // without any directory part
  int size;          // the low 32 bits of the file's size
};

// True when the directory could be opened for listing; the listing is then closed with
// closeDirectoryListing.
bool openDirectoryListing(DirectoryListing* listing, const char* directory);
// True with the next readable regular file in item; false once the directory is exhausted.
bool nextDirectoryItem(DirectoryListing* listing, DirectoryItem* item);
void closeDirectoryListing(DirectoryListing* listing);
