// A save is made in these steps. The document is first serialized into memory, by the same
// libxml2 routine xmlSaveFile uses, so the bytes are exactly the ones it writes; but they go to
// disk through descriptors the writer opened itself, since libxml2 unescapes "%41" and the
// like in a file name it is handed and would write somewhere else. The path is followed through
// symbolic links to the file a plain write would change, so that a link stays a link and its
// target is replaced. That file must lie in the working folder: a game is a stranger's, and a
// save it ships as a link to a file elsewhere (the reader's profile, say) or a dangling link
// out of the folder would otherwise have that file written over or made; the folder holding
// the target is resolved to its real path and must be the working folder's or one below it.
// What stands there must be a regular file the player may write: a plain write into a pipe, a
// device or a directory is no save, and one into a file the player made read-only fails, so
// neither is replaced here either. Temporary files that an earlier process
// left beside the target when it crashed or was killed are removed; those of processes still
// running are left alone. Then a temporary file with a name of its own is created beside the
// target (exclusively, so nothing already there is followed or reused), the bytes are written
// into it, and the file is checked to hold as many bytes as were written, synced, and read back:
// its bytes must be the ones meant, and the engine's own reader must load from them the very
// document that was saved, every text whole. A document the next start could not load, or
// would load with characters lost, never replaces one it can. The temporary file takes the old
// file's permission bits, is renamed over the target, and the directory is synced so that the
// rename itself is durable. When one step fails the temporary file is removed and the old save
// stays byte for byte.
//
// A folder the player may not write in can still hold a save they may write. There no
// temporary file can be made, and the save is written in place, as a plain write would do, once
// the document has been checked in memory with the same reader and the whole new length has
// been reserved on disk, so that a full disk refuses the save before any byte of the old one is
// touched. Only this case gives up the old file's survival of a crash; it is still better than
// losing the progress.
//
// A save that fails is told to the log of findings (written only when TIRNEL_LOG asks for
// it) with the save's own name and the reason: the system's error text of the step that
// failed, or what the engine itself refused.
#include "persistence/save_file.h"

#include <dirent.h>
#include <fcntl.h>
#include <libxml/xmlIO.h>
#include <libxml/xmlsave.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>

#include "core/array_growth.h"
#include "core/diagnostics.h"
#include "core/engine_alloc.h"
#include "core/library_faults.h"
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

constexpr char kRefused[] = "the written file does not read back";
constexpr char kChanged[] = "the written file reads back other than the save";
constexpr char kNotAFile[] = "the save is not a regular file";
constexpr char kReadOnly[] = "the save file is read-only";
constexpr char kNoMemory[] = "out of memory";
constexpr char kOutside[] = "the save leads out of the working folder";
constexpr char kTooLarge[] = "the save would be larger than the game can load again";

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

// A descriptor that is closed when it goes out of scope, unless it was closed by hand.
struct Descriptor {
  int fd = -1;
  bool readable = false;
  Descriptor() = default;
  Descriptor(const Descriptor&) = delete;
  Descriptor& operator=(const Descriptor&) = delete;
  ~Descriptor() {
    if (fd >= 0) close(fd);
  }
  // Closes it now; false when the system reports a failure (or the test hook makes one).
  bool closeNow() {
    int closing = fd;
    fd = -1;
    return close(closing) == 0 && !stepFails(SaveStepClose);
  }
};

// Bytes held by the engine's allocator.
struct Bytes {
  char* data = nullptr;
  int size = 0;
  int capacity = 0;
  Bytes() = default;
  Bytes(const Bytes&) = delete;
  Bytes& operator=(const Bytes&) = delete;
  ~Bytes() { engineFree(data); }
};

// libxml2's output callback: appends to the Bytes it is given; -1 when memory is short.
int appendBytes(void* context, const char* buffer, int length) {
  auto* bytes = static_cast<Bytes*>(context);
  if (length < 0 || bytes->size > INT_MAX - length) return -1;
  if (!growArrayOf(&bytes->data, &bytes->capacity, bytes->size + length, 4096)) return -1;
  std::memcpy(bytes->data + bytes->size, buffer, static_cast<size_t>(length));
  bytes->size += length;
  return length;
}

int keepBytes(void*) { return 0; }

// The document as xmlSaveFile writes it: xmlSaveFile is xmlSaveFileTo into a buffer for the
// file, with the document's own encoding. Save documents declare none and are never
// compressed, which is all xmlSaveFile would add.
bool serialize(xmlDocPtr document, Bytes* bytes, Failure* failure) {
  const char* encoding = reinterpret_cast<const char*>(document->encoding);
  xmlCharEncodingHandlerPtr handler = encoding ? xmlFindCharEncodingHandler(encoding) : nullptr;
  if (encoding && !handler) return failBecause(failure, "its encoding is unknown");
  xmlOutputBufferPtr output = libraryCallFails()
                                  ? nullptr
                                  : xmlOutputBufferCreateIO(appendBytes, keepBytes, bytes, handler);
  if (!output) return failBecause(failure, kNoMemory);
  // The buffer is closed and freed by the call, whatever it returns.
  int written = xmlSaveFileTo(output, document, encoding);
  if (written < 0 || bytes->size <= 0) return failBecause(failure, kNoMemory);
  return true;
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

// True when the folder that holds target lies in the working folder, by real paths: the links
// a game ships may lead anywhere (by an absolute name, by "..", or through a linked folder),
// and what they say is not where they lead. A plain name in the working folder passes.
bool liesInWorkingFolder(const std::string& target, Failure* failure) {
  char folder[PATH_MAX];
  char directory[PATH_MAX];
  if (!realpath(".", folder) || !realpath(directoryOf(target).c_str(), directory)) {
    return failWithErrno(failure);
  }
  size_t length = std::strlen(folder);
  bool inside = std::strncmp(directory, folder, length) == 0 &&
                (directory[length] == '\0' || directory[length] == '/' || length == 1);
  return inside || failBecause(failure, kOutside);
}

// Opens the existing target for writing, as a plain write would, without truncating it and
// without waiting on anything that is not a file. Only a regular file the player may write
// is a save that may be replaced; the descriptor, checked to be the file the links led to,
// serves a write in place.
bool openExistingTarget(const std::string& target, const struct stat& found, Descriptor* file,
                        Failure* failure) {
  if (S_ISDIR(found.st_mode)) {
    errno = EISDIR;
    return failWithErrno(failure);
  }
  if (!S_ISREG(found.st_mode)) return failBecause(failure, kNotAFile);
  // Open for reading as well where the player may, so that a write in place can be read back.
  constexpr int kFlags = O_NONBLOCK | O_NOFOLLOW | O_CLOEXEC;
  file->fd = open(target.c_str(), O_RDWR | kFlags);
  file->readable = file->fd >= 0;
  if (file->fd < 0 && errno == EACCES) file->fd = open(target.c_str(), O_WRONLY | kFlags);
  if (file->fd < 0) {
    if (errno == EACCES || errno == EPERM) return failBecause(failure, kReadOnly);
    return failWithErrno(failure);
  }
  struct stat opened;
  if (fstat(file->fd, &opened) != 0) return failWithErrno(failure);
  // Something else was put there between the look and the opening.
  if (!S_ISREG(opened.st_mode) || opened.st_dev != found.st_dev || opened.st_ino != found.st_ino) {
    return failBecause(failure, kNotAFile);
  }
  return true;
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

// Creates a new, empty temporary file beside target; its descriptor (open for reading too, so
// that it can be read back), or -1 with errno set. The name is unique to this process and
// attempt, and O_EXCL refuses anything already there, links included. Over an old file it
// starts private to its owner and is given the old bits once it is complete, so a private save
// is never readable by others on the way.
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
    int fd = open(temporary->c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW,
                  replacing ? 0600 : 0666);
    if (fd >= 0 || errno != EEXIST) return fd;
  }
  return -1;
}

// Writes all the bytes at offset 0 of the file; false with errno set when the disk refuses.
bool writeBytes(int fd, const Bytes& bytes) {
  int done = 0;
  while (done < bytes.size) {
    ssize_t n = pwrite(fd, bytes.data + done, static_cast<size_t>(bytes.size - done), done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      if (n == 0) errno = EIO;
      return false;
    }
    done += static_cast<int>(n);
  }
  return !stepFails(SaveStepWrite);
}

bool isText(const xmlNode* node) {
  return node && (node->type == XML_TEXT_NODE || node->type == XML_CDATA_SECTION_NODE);
}

// The bytes of a run of adjacent text nodes, one at a time, as the reader joins them.
struct TextRun {
  const xmlNode* node;
  const xmlChar* at;
};

TextRun startRun(const xmlNode* node) { return {node, node->content}; }

// The next byte of the run, or -1 at its end.
int nextRunByte(TextRun* run) {
  while (isText(run->node) && (!run->at || !*run->at)) {
    run->node = run->node->next;
    run->at = isText(run->node) ? run->node->content : nullptr;
  }
  return isText(run->node) ? *run->at++ : -1;
}

// The first node after the run of text nodes that starts at node.
const xmlNode* afterRun(const xmlNode* node) {
  while (isText(node)) node = node->next;
  return node;
}

bool runIsEmpty(const xmlNode* node) {
  TextRun run = startRun(node);
  return nextRunByte(&run) < 0;
}

bool sameRun(const xmlNode* a, const xmlNode* b) {
  TextRun left = startRun(a);
  TextRun right = startRun(b);
  for (;;) {
    int byte = nextRunByte(&left);
    if (byte != nextRunByte(&right)) return false;
    if (byte < 0) return true;
  }
}

bool sameName(const xmlChar* a, const xmlChar* b) {
  return (!a && !b) ||
         (a && b &&
          std::strcmp(reinterpret_cast<const char*>(a), reinterpret_cast<const char*>(b)) == 0);
}

bool sameNodes(const xmlNode* a, const xmlNode* b);

bool sameAttributes(const xmlAttr* a, const xmlAttr* b) {
  for (; a && b; a = a->next, b = b->next) {
    if (!sameName(a->name, b->name) || !sameNodes(a->children, b->children)) return false;
  }
  return !a && !b;
}

bool sameNode(const xmlNode* a, const xmlNode* b) {
  if (a->type != b->type || !sameName(a->name, b->name)) return false;
  if (a->type != XML_ELEMENT_NODE) return sameName(a->content, b->content);
  return sameAttributes(a->properties, b->properties) && sameNodes(a->children, b->children);
}

// True when two lists of sibling nodes hold the same elements, attributes and texts, as a
// reader sees them: adjacent texts count as one, and an empty text as none.
bool sameNodes(const xmlNode* a, const xmlNode* b) {
  for (;;) {
    if (isText(a) && runIsEmpty(a)) a = afterRun(a);
    if (isText(b) && runIsEmpty(b)) b = afterRun(b);
    if (!a || !b) return !a && !b;
    if (isText(a) != isText(b)) return false;
    if (isText(a)) {
      if (!sameRun(a, b)) return false;
      a = afterRun(a);
      b = afterRun(b);
      continue;
    }
    if (!sameNode(a, b)) return false;
    a = a->next;
    b = b->next;
  }
}

// True when the engine's reader loads the document from the bytes, as the next start will,
// with every element, attribute and text as the save meant them.
bool readsBackAs(xmlDocPtr document, const char* bytes, int size, Failure* failure) {
  XmlQuery* query = xmlQueryOpenMemory(bytes, size);
  if (!query) return failBecause(failure, kRefused);
  bool same = sameNodes(document->children, query->document->children);
  xmlQueryClose(query);
  return same || failBecause(failure, kChanged);
}

// Reads the whole written file back through its descriptor: it must hold the bytes meant.
bool holdsBytes(int fd, const Bytes& bytes, Failure* failure) {
  Bytes read;
  if (!growArrayOf(&read.data, &read.capacity, bytes.size + 1, 1)) {
    return failBecause(failure, kNoMemory);
  }
  while (read.size <= bytes.size) {
    ssize_t n = pread(fd, read.data + read.size, static_cast<size_t>(bytes.size + 1 - read.size),
                      read.size);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return failWithErrno(failure);
    if (n == 0) break;
    read.size += static_cast<int>(n);
  }
  if (read.size != bytes.size ||
      std::memcmp(read.data, bytes.data, static_cast<size_t>(read.size)) != 0) {
    return failBecause(failure, "the file was written short");
  }
  return true;
}

// Writes the bytes into the temporary file, makes sure all of it reached the disk, and reads
// it back as the next start will (a file of plain bytes, with no document, only byte for byte).
bool writeAndCheck(xmlDocPtr document, const Bytes& bytes, int fd, Failure* failure) {
  if (!writeBytes(fd, bytes)) return failWithErrno(failure);
  struct stat status;
  if (fstat(fd, &status) != 0) return failWithErrno(failure);
  if (status.st_size != bytes.size) return failBecause(failure, "the file was written short");
  if (fsync(fd) != 0 || stepFails(SaveStepSync)) return failWithErrno(failure);
  if (!holdsBytes(fd, bytes, failure)) return false;
  return !document || readsBackAs(document, bytes.data, bytes.size, failure);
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

// The plain write, for a folder where no temporary file can be made: the bytes over the target
// itself through its descriptor, then a sync. Nothing of the old file is touched before the
// document has been checked and the disk has room for all of it; a file that was longer is
// cut to the new length after the write.
bool writeInPlace(xmlDocPtr document, const Bytes& bytes, Descriptor* file, Failure* failure) {
  if (document && !readsBackAs(document, bytes.data, bytes.size, failure)) return false;
  struct stat old;
  if (fstat(file->fd, &old) != 0) return failWithErrno(failure);
  int reserved = posix_fallocate(file->fd, 0, bytes.size);
  if (reserved != 0) {
    // Whatever the reservation added past the old end is no part of the old save; should the
    // cut fail, the old save still stands whole before it.
    if (old.st_size < bytes.size) {
      int cut = ftruncate(file->fd, old.st_size);
      static_cast<void>(cut);
    }
    errno = reserved;
    return failWithErrno(failure);
  }
  if (!writeBytes(file->fd, bytes) || ftruncate(file->fd, bytes.size) != 0) {
    return failWithErrno(failure);
  }
  if (fsync(file->fd) != 0 || stepFails(SaveStepSync)) return failWithErrno(failure);
  // A save the player may write but not read is taken on the word of the sync.
  if (file->readable && !holdsBytes(file->fd, bytes, failure)) return false;
  return file->closeNow() || failWithErrno(failure);
}

enum Replaced { ReplacedNot = 0, ReplacedByRename = 1, ReplacedInPlace = 2 };

// Every step of the save up to the rename; ReplacedNot, with the reason, when one failed (the
// previous file is then untouched, except when the write in place itself failed).
int replaceFile(xmlDocPtr document, const Bytes& bytes, const char* path, std::string* target,
                Failure* failure) {
  struct stat old;
  bool replacing = false;
  if (!resolveTarget(path, target, &old, &replacing)) {
    failWithErrno(failure);
    return ReplacedNot;
  }
  if (!liesInWorkingFolder(*target, failure)) return ReplacedNot;
  Descriptor existing;
  if (replacing && !openExistingTarget(*target, old, &existing, failure)) return ReplacedNot;
  removeLeftovers(*target);
  std::string temporary;
  Descriptor written;
  written.fd = createTemporary(*target, replacing, &temporary);
  if (written.fd < 0) {
    failWithErrno(failure);
    bool folderClosed = errno == EACCES || errno == EPERM;
    if (!folderClosed || !replacing) return ReplacedNot;
    return writeInPlace(document, bytes, &existing, failure) ? ReplacedInPlace : ReplacedNot;
  }
  bool done = writeAndCheck(document, bytes, written.fd, failure);
  if (done && replacing && fchmod(written.fd, old.st_mode & 07777) != 0) {
    done = failWithErrno(failure);
  }
  if (!written.closeNow() && done) done = failWithErrno(failure);
  if (done && (stepFails(SaveStepRename) || std::rename(temporary.c_str(), target->c_str()) != 0)) {
    done = failWithErrno(failure);
  }
  if (!done) unlink(temporary.c_str());
  return done ? ReplacedByRename : ReplacedNot;
}

// Puts the bytes in place of path as every save is put there; document, when not null, is what
// they must read back as.
int replaceWithBytes(xmlDocPtr document, const Bytes& bytes, const char* path) {
  std::string target;
  Failure failure = {0, nullptr};
  int replaced = replaceFile(document, bytes, path, &target, &failure);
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

}  // namespace

int saveDocumentAtomically(xmlDocPtr document, const char* path) {
  return saveDocumentWithin(document, path, kDocumentCeiling);
}

int saveDocumentWithin(xmlDocPtr document, const char* path, long cap) {
  if (!document || !path || !*path) return 1;
  Failure failure = {0, nullptr};
  Bytes bytes;
  if (!serialize(document, &bytes, &failure)) {
    reportFailure(path, failure, false);
    return 1;
  }
  // A save the next start would refuse for its size is lost as surely as a broken one.
  if (bytes.size > cap) {
    failBecause(&failure, kTooLarge);
    reportFailure(path, failure, false);
    return 1;
  }
  return replaceWithBytes(document, bytes, path);
}

int saveBytesAtomically(const char* data, int size, const char* path) {
  if (!data || size <= 0 || !path || !*path) return 1;
  Bytes bytes;
  if (!growArrayOf(&bytes.data, &bytes.capacity, size, size)) {
    Failure failure = {0, kNoMemory};
    reportFailure(path, failure, false);
    return 1;
  }
  std::memcpy(bytes.data, data, static_cast<size_t>(size));
  bytes.size = size;
  return replaceWithBytes(nullptr, bytes, path);
}

int removeSaveFile(const char* path) {
  if (!path || !*path) return 1;
  // The name itself goes, never what a link there leads to.
  struct stat found;
  if (lstat(path, &found) != 0) return errno == ENOENT ? 0 : 1;
  if (!S_ISREG(found.st_mode) && !S_ISLNK(found.st_mode)) return 1;
  return unlink(path) == 0 ? 0 : 1;
}

int serializeDocument(xmlDocPtr document, char** bytes, int* size) {
  *bytes = nullptr;
  *size = 0;
  if (!document) return 1;
  Bytes made;
  Failure failure = {0, nullptr};
  if (!serialize(document, &made, &failure)) return 1;
  *bytes = made.data;
  *size = made.size;
  made.data = nullptr;
  return 0;
}

bool saveFileExists(const char* path) {
  struct stat status = {};
  return path && lstat(path, &status) == 0;
}

void failSaveFileStep(SaveFileStep step) { failingStep = step; }
