// A save is made in five steps: create a temporary file with a name of its own beside the
// target (exclusively, so nothing already there is followed or reused), let xmlSaveFile write
// the document into it, check that the file holds as many bytes as were written and sync it,
// rename it over the target, and sync the directory so that the rename itself is durable.
// Every step is checked; when one fails the temporary file is removed and the old save stays.
// xmlSaveFile alone would truncate the old file first and never sync.
#include "persistence/save_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>

namespace {

SaveFileStep failingStep = SaveStepNone;

bool stepFails(SaveFileStep step) { return failingStep == step; }

// The directory that holds path ("." for a plain file name).
std::string directoryOf(const char* path) {
  const char* slash = std::strrchr(path, '/');
  if (!slash) return ".";
  if (slash == path) return "/";
  return std::string(path, static_cast<size_t>(slash - path));
}

// Creates a new, empty temporary file beside path; its descriptor, or -1. The name is unique
// to this process and attempt, and O_EXCL refuses anything already there, links included.
int createTemporary(const char* path, std::string* temporary) {
  static unsigned serial = 0;
  for (int attempt = 0; attempt < 100; ++attempt) {
    char suffix[48];
    std::snprintf(suffix, sizeof suffix, ".%ld-%u.tmp", static_cast<long>(getpid()), serial++);
    *temporary = std::string(path) + suffix;
    int fd = open(temporary->c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0666);
    if (fd >= 0 || errno != EEXIST) return fd;
  }
  return -1;
}

// Writes the document into the temporary file and makes sure all of it reached the disk.
bool writeAndSync(xmlDocPtr document, const std::string& temporary, int fd) {
  int written = xmlSaveFile(temporary.c_str(), document);
  if (written < 0 || stepFails(SaveStepWrite)) return false;
  struct stat status;
  if (fstat(fd, &status) != 0 || status.st_size != written) return false;
  return fsync(fd) == 0 && !stepFails(SaveStepSync);
}

// Flushes the directory entry of a finished rename.
bool syncDirectory(const std::string& directory) {
  int fd = open(directory.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return false;
  bool synced = fsync(fd) == 0;
  close(fd);
  return synced && !stepFails(SaveStepSyncDirectory);
}

}  // namespace

int saveDocumentAtomically(xmlDocPtr document, const char* path) {
  if (!document || !path || !*path) return 1;
  std::string temporary;
  int fd = stepFails(SaveStepCreate) ? -1 : createTemporary(path, &temporary);
  if (fd < 0) return 1;
  bool written = writeAndSync(document, temporary, fd);
  bool closed = close(fd) == 0;
  if (!written || !closed || stepFails(SaveStepRename) ||
      std::rename(temporary.c_str(), path) != 0) {
    unlink(temporary.c_str());
    return 1;
  }
  return syncDirectory(directoryOf(path)) ? 0 : 1;
}

void failSaveFileStep(SaveFileStep step) { failingStep = step; }
