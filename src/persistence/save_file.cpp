// A save is made in these steps. The path is followed through symbolic links to the file a
// plain write would change, so that a link stays a link and its target is replaced. Temporary
// files that an earlier process left beside that file when it crashed or was killed are
// removed; those of processes still running are left alone. Then a temporary file with a name
// of its own is created beside the target (exclusively, so nothing already there is followed
// or reused), xmlSaveFile writes the document into it, and the file is checked to hold as
// many bytes as were written, synced, and read back with the engine's own reader: a document
// that the next start could not load never replaces one it can. The temporary file takes the
// old file's permission bits, is renamed over the target, and the directory is synced so that
// the rename itself is durable. When one step fails the temporary file is removed and the old
// save stays byte for byte.
//
// A folder the player may not write in can still hold a save they may write. There no
// temporary file can be made, and the save is written in place by xmlSaveFile, as a plain
// write would do, once the document has been checked in memory with the same reader. Only
// this case gives up the old file's survival of a crash; it is still better than losing the
// progress. xmlSaveFile alone would truncate the old file first and never sync.
//
// A save that fails is told to the log of findings (written only when TIRNEL_LOG asks for
// it) with the save's own name and the reason: the system's error text of the step that
// failed, or what the engine itself refused.
#include "persistence/save_file.h"

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>

#include "core/diagnostics.h"
#include "resources/xml_query.h"

namespace {

// As many links as the system itself follows before it gives up with ELOOP.
constexpr int kMaxLinks = 40;

SaveFileStep failingStep = SaveStepNone;

// A failed step fails as a failing disk would.
bool stepFails(SaveFileStep step) {
  if (failingStep != step) return false;
  errno = EIO;
  return true;
}

// Why a save failed: the system's error number, or a reason of the engine's own.
struct Failure {
  int error;
  const char* reason;
};

// Keeps errno as the reason (taken at once, before clean-up can change it); always false.
bool failWithErrno(Failure* failure) {
  failure->error = errno;
  failure->reason = nullptr;
  return false;
}

bool failBecause(Failure* failure, const char* reason) {
  failure->error = 0;
  failure->reason = reason;
  return false;
}

void reportFailure(const char* path, const Failure& failure, bool written) {
  const char* reason = failure.reason;
  if (!reason) reason = failure.error != 0 ? std::strerror(failure.error) : "no reason given";
  char message[300];
  std::snprintf(message, sizeof message,
                written ? "the save was written but its folder could not be synced: %s"
                        : "the save could not be written: %s",
                reason);
  logDiagnostic(DiagSaveFailed, path, 0, 0, message);
}

// The directory that holds path ("." for a plain file name).
std::string directoryOf(const std::string& path) {
  size_t slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  if (slash == 0) return "/";
  return path.substr(0, slash);
}

// The last part of path, without its directory.
std::string baseNameOf(const std::string& path) {
  size_t slash = path.rfind('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

// Where the file that path names really lies: its links followed, a relative link read from
// the directory that holds it. False when a link cannot be read or the chain is too long.
// exists is false when nothing stands at the end of the chain yet (a new file, or a link
// whose target is still to be made); otherwise status describes that file.
bool resolveTarget(const char* path, std::string* target, struct stat* status, bool* exists) {
  std::string current = path;
  for (int hop = 0; hop <= kMaxLinks; ++hop) {
    if (lstat(current.c_str(), status) != 0) {
      *exists = false;
      *target = current;
      return errno == ENOENT;
    }
    if (!S_ISLNK(status->st_mode)) {
      *exists = true;
      *target = current;
      return true;
    }
    char link[PATH_MAX];
    ssize_t length = readlink(current.c_str(), link, sizeof link);
    if (length < 0) return false;
    if (length == 0 || static_cast<size_t>(length) >= sizeof link) {
      errno = ENAMETOOLONG;
      return false;
    }
    std::string next(link, static_cast<size_t>(length));
    size_t slash = current.rfind('/');
    if (next[0] != '/' && slash != std::string::npos) next.insert(0, current, 0, slash + 1);
    current = next;
  }
  errno = ELOOP;
  return false;
}

// The process id in a temporary file name of the target ("<base>.<pid>-<serial>.tmp"), or 0
// when the name is not one.
long temporaryOwner(const char* name, const std::string& base) {
  if (std::strncmp(name, base.c_str(), base.size()) != 0 || name[base.size()] != '.') return 0;
  const char* cursor = name + base.size() + 1;
  long pid = 0;
  const char* digits = cursor;
  while (*cursor >= '0' && *cursor <= '9' && pid < 100000000) pid = pid * 10 + (*cursor++ - '0');
  if (cursor == digits || *cursor++ != '-') return 0;
  digits = cursor;
  while (*cursor >= '0' && *cursor <= '9') ++cursor;
  if (cursor == digits || std::strcmp(cursor, ".tmp") != 0) return 0;
  return pid;
}

struct DirectoryCloser {
  void operator()(DIR* directory) const { closedir(directory); }
};

// Removes the temporary files of target that were left by processes no longer running. A
// process that the system cannot find (ESRCH) is gone; one it will not signal still runs. A
// name with our own process id was left by an earlier process that had the same id, since
// this process keeps no temporary file once a save has returned and makes one save at a time.
void removeLeftovers(const std::string& target) {
  const std::string directory = directoryOf(target);
  const std::string base = baseNameOf(target);
  std::unique_ptr<DIR, DirectoryCloser> listing(opendir(directory.c_str()));
  if (!listing) return;
  while (const dirent* item = readdir(listing.get())) {
    long pid = temporaryOwner(item->d_name, base);
    if (pid <= 0) continue;
    bool ours = pid == static_cast<long>(getpid());
    if (!ours && (kill(static_cast<pid_t>(pid), 0) == 0 || errno != ESRCH)) continue;
    (void)unlink((directory + "/" + item->d_name).c_str());
  }
}

// Creates a new, empty temporary file beside target; its descriptor, or -1 with errno set.
// The name is unique to this process and attempt, and O_EXCL refuses anything already there,
// links included. Over an old file it starts private to its owner and is given the old bits
// once it is complete, so a private save is never readable by others on the way.
int createTemporary(const std::string& target, bool replacing, std::string* temporary) {
  static unsigned serial = 0;
  if (stepFails(SaveStepCreate)) {
    errno = EIO;
    return -1;
  }
  for (int attempt = 0; attempt < 100; ++attempt) {
    char suffix[48];
    std::snprintf(suffix, sizeof suffix, ".%ld-%u.tmp", static_cast<long>(getpid()), serial++);
    *temporary = target + suffix;
    int fd = open(temporary->c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW,
                  replacing ? 0600 : 0666);
    if (fd >= 0 || errno != EEXIST) return fd;
  }
  return -1;
}

// True when the engine's reader loads the file; this is how the next start will read it.
bool readerAcceptsFile(const std::string& path) {
  XmlQuery* query = xmlQueryOpenFile(path.c_str());
  xmlQueryClose(query);
  return query != nullptr;
}

struct XmlFree {
  void operator()(xmlChar* text) const { xmlFree(text); }
};

// True when the engine's reader accepts the document as it is serialized.
bool readerAcceptsDocument(xmlDocPtr document) {
  xmlChar* dumped = nullptr;
  int size = 0;
  xmlDocDumpMemory(document, &dumped, &size);
  std::unique_ptr<xmlChar, XmlFree> bytes(dumped);
  if (!bytes || size <= 0) return false;
  XmlQuery* query = xmlQueryOpenMemory(reinterpret_cast<const char*>(bytes.get()), size);
  xmlQueryClose(query);
  return query != nullptr;
}

constexpr char kRefused[] = "the written file does not read back";

// Writes the document into the temporary file, makes sure all of it reached the disk, and
// reads it back as the next start will.
bool writeAndCheck(xmlDocPtr document, const std::string& temporary, int fd, Failure* failure) {
  errno = 0;
  int written = xmlSaveFile(temporary.c_str(), document);
  if (written < 0 || stepFails(SaveStepWrite)) return failWithErrno(failure);
  struct stat status;
  if (fstat(fd, &status) != 0) return failWithErrno(failure);
  if (status.st_size != written) return failBecause(failure, "the file was written short");
  if (fsync(fd) != 0 || stepFails(SaveStepSync)) return failWithErrno(failure);
  return readerAcceptsFile(temporary) || failBecause(failure, kRefused);
}

// Flushes the directory entry of a finished rename.
bool syncDirectory(const std::string& directory, Failure* failure) {
  int fd = open(directory.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return failWithErrno(failure);
  bool synced = fsync(fd) == 0 && !stepFails(SaveStepSyncDirectory);
  if (!synced) failWithErrno(failure);
  close(fd);
  return synced;
}

// The plain write, for a folder where no temporary file can be made: xmlSaveFile over the
// target itself, then a sync. The old file is truncated first, so the document is checked
// before anything is touched.
bool writeInPlace(xmlDocPtr document, const std::string& target, Failure* failure) {
  if (!readerAcceptsDocument(document)) return failBecause(failure, kRefused);
  errno = 0;
  int written = xmlSaveFile(target.c_str(), document);
  if (written < 0 || stepFails(SaveStepWrite)) return failWithErrno(failure);
  int fd = open(target.c_str(), O_WRONLY | O_CLOEXEC);
  if (fd < 0) return failWithErrno(failure);
  bool synced = fsync(fd) == 0 && !stepFails(SaveStepSync);
  if (!synced) failWithErrno(failure);
  bool closed = close(fd) == 0 && !stepFails(SaveStepClose);
  if (synced && !closed) failWithErrno(failure);
  return synced && closed;
}

enum Replaced { ReplacedNot = 0, ReplacedByRename = 1, ReplacedInPlace = 2 };

// Every step of the save up to the rename; ReplacedNot, with the reason, when one failed (the
// previous file is then untouched, except when the write in place itself failed).
int replaceFile(xmlDocPtr document, const char* path, std::string* target, Failure* failure) {
  struct stat old;
  bool replacing = false;
  if (!resolveTarget(path, target, &old, &replacing)) {
    failWithErrno(failure);
    return ReplacedNot;
  }
  removeLeftovers(*target);
  std::string temporary;
  int fd = createTemporary(*target, replacing, &temporary);
  if (fd < 0) {
    failWithErrno(failure);
    bool folderClosed = errno == EACCES || errno == EPERM;
    if (!folderClosed || !replacing || !S_ISREG(old.st_mode)) return ReplacedNot;
    return writeInPlace(document, *target, failure) ? ReplacedInPlace : ReplacedNot;
  }
  bool done = writeAndCheck(document, temporary, fd, failure);
  if (done && replacing && fchmod(fd, old.st_mode & 07777) != 0) done = failWithErrno(failure);
  if ((close(fd) != 0 || stepFails(SaveStepClose)) && done) done = failWithErrno(failure);
  if (done && (stepFails(SaveStepRename) || std::rename(temporary.c_str(), target->c_str()) != 0)) {
    done = failWithErrno(failure);
  }
  if (!done) unlink(temporary.c_str());
  return done ? ReplacedByRename : ReplacedNot;
}

}  // namespace

int saveDocumentAtomically(xmlDocPtr document, const char* path) {
  if (!document || !path || !*path) return 1;
  std::string target;
  Failure failure = {0, nullptr};
  int replaced = replaceFile(document, path, &target, &failure);
  if (replaced == ReplacedNot) {
    reportFailure(path, failure, false);
    return 1;
  }
  // A file written in place has no new directory entry to sync.
  if (replaced == ReplacedByRename && !syncDirectory(directoryOf(target), &failure)) {
    reportFailure(path, failure, true);
    return 1;
  }
  return 0;
}

void failSaveFileStep(SaveFileStep step) { failingStep = step; }
