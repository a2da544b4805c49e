// A private working folder for the targets whose reader takes a file of the working folder
// (the saves): made once, entered, and removed with every file in it when the process exits
// (a process that dies leaves it; the fuzz script gives the targets a TMPDIR of its own).
// It lies in memory where the machine has a tmpfs, since every save is synced to disk and a
// sync per input would be most of what an input costs. TMPDIR, when set, is used instead.
#pragma once

#include <dirent.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace private_folder {

inline std::string path;

inline void removeFolder() {
  if (path.empty()) return;
  if (chdir("/") != 0) return;
  if (DIR* folder = opendir(path.c_str())) {
    // Only files are ever made in it: the save and the temporary files a save writes beside it.
    while (dirent* entry = readdir(folder)) {
      std::string name = entry->d_name;
      if (name != "." && name != "..") unlink((path + "/" + name).c_str());
    }
    closedir(folder);
  }
  rmdir(path.c_str());
  path.clear();
}

// Makes the folder and makes it the working folder, once, at the first input: libFuzzer's
// own process that only hands out work (-jobs, -fork) keeps its working folder, where it
// writes its logs. Aborts when the folder cannot be made, as the target could not run at all.
// Paths given to libFuzzer must therefore be absolute.
inline void enter(const char* tag) {
  if (!path.empty()) return;
  const char* base = std::getenv("TMPDIR");
  if (!base || !*base) base = access("/dev/shm", W_OK) == 0 ? "/dev/shm" : "/tmp";
  std::string pattern = std::string(base) + "/tirnel-" + tag + "-XXXXXX";
  if (!mkdtemp(pattern.data())) std::abort();
  path = pattern;
  std::atexit(removeFolder);
  if (chdir(path.c_str()) != 0) std::abort();
}

// Puts the bytes into the named file of the working folder; false when it cannot be written.
inline bool writeFile(const char* name, const uint8_t* data, size_t size) {
  FILE* file = std::fopen(name, "wb");
  if (!file) return false;
  bool written = size == 0 || std::fwrite(data, 1, size, file) == size;
  return std::fclose(file) == 0 && written;
}

}  // namespace private_folder
