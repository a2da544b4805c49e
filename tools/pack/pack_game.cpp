// Packing runs in three passes. The first lists every folder as the engine's directory source
// lists it and checks each file against what a tar file read by the engine can hold, so that
// a refused game writes nothing at all. The second writes each archive beside its target, one
// file in memory at a time, and renames it into place. The third opens each new archive and
// its folder with the engine's own code and compares what every entry delivers: a packed
// game is only reported done when it reads exactly as the folders it was made from.
#include "pack_game.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <memory>
#include <system_error>

#include "pack_format.h"
#include "resources/archive.h"
#include "resources/directory_listing.h"
#include "resources/game_archive.h"

namespace {

namespace fs = std::filesystem;

const char* const kArchiveNames[] = {"ga", "ma", "sa", "ta"};
constexpr size_t kReadPiece = 65536;

struct ArchivePlan {
  std::string name;
  std::string folder;              // where the files are
  std::string target;              // the tar file to write
  std::string partial;             // written first, then renamed over the target
  std::vector<std::string> files;  // sorted by their bytes
};

struct ArchiveCloser {
  void operator()(Archive* archive) const { archiveDestroy(archive); }
};
using ArchiveHandle = std::unique_ptr<Archive, ArchiveCloser>;

struct FileCloser {
  void operator()(FILE* file) const { std::fclose(file); }
};
using FileHandle = std::unique_ptr<FILE, FileCloser>;

std::string joinPath(const std::string& folder, const std::string& name) {
  if (folder.empty() || folder.back() == '/') return folder + name;
  return folder + "/" + name;
}

// The files the engine's directory source would serve, sorted so that the archive does not
// depend on the order in which the file system lists them.
bool listFolder(const std::string& folder, std::vector<std::string>* names) {
  DirectoryListing listing{};
  if (!openDirectoryListing(&listing, folder.c_str())) return false;
  DirectoryItem item{};
  while (nextDirectoryItem(&listing, &item)) names->emplace_back(item.name);
  closeDirectoryListing(&listing);
  std::sort(names->begin(), names->end());
  return true;
}

// What keeps a file out of a tar file that the engine reads: a name the header cannot hold
// (the engine would know the entry by its first 100 bytes only, so nothing that names the
// file would find it), or a size beyond an entry's signed 32-bit size.
void checkFile(const std::string& path, const std::string& name, PackReport* report) {
  if (name.size() > kTarNameBytes) {
    report->errors.push_back(path + ": the name is " + std::to_string(name.size()) +
                             " bytes long, but a tar header holds a name of at most " +
                             std::to_string(kTarNameBytes) +
                             " bytes; give the file a shorter name (and change what names it)");
  }
  std::error_code error;
  uintmax_t size = fs::file_size(path, error);
  if (!error && size > static_cast<uintmax_t>(INT_MAX)) {
    report->errors.push_back(path + ": the file is " + std::to_string(size) +
                             " bytes, more than the 2147483647 an archive entry can hold");
  }
}

// Adds the plan of one archive; a missing folder adds none and only a note.
void planArchive(const std::string& gameDir, const std::string& outDir, const char* name,
                 std::vector<ArchivePlan>* plans, PackReport* report) {
  ArchivePlan plan{name,
                   joinPath(gameDir, name),
                   joinPath(outDir, name),
                   joinPath(outDir, std::string(".") + name + ".partial"),
                   {}};
  std::error_code error;
  fs::file_status status = fs::status(plan.folder, error);
  if (!fs::exists(status)) {
    report->lines.push_back(plan.folder + ": no such folder, so no archive " + name +
                            " is written");
    return;
  }
  if (!fs::is_directory(status)) {
    report->errors.push_back(plan.folder + ": not a folder; tirnel-pack packs a game's folders");
    return;
  }
  if (fs::is_directory(fs::status(plan.target, error))) {
    report->errors.push_back(plan.target +
                             ": a folder is in the way of the archive; pack into "
                             "another OUTDIR");
    return;
  }
  if (!listFolder(plan.folder, &plan.files)) {
    report->errors.push_back(plan.folder + ": cannot be listed: " + std::strerror(errno));
    return;
  }
  for (const std::string& file : plan.files) checkFile(joinPath(plan.folder, file), file, report);
  plans->push_back(std::move(plan));
}

bool readWholeFile(const std::string& path, std::string* data) {
  FileHandle file(std::fopen(path.c_str(), "rb"));
  if (!file) return false;
  char piece[kReadPiece];
  size_t count = 0;
  while ((count = std::fread(piece, 1, sizeof piece, file.get())) > 0) data->append(piece, count);
  return std::ferror(file.get()) == 0 && data->size() <= static_cast<size_t>(INT_MAX);
}

bool writeBytes(FILE* out, const char* bytes, size_t count) {
  return count == 0 || std::fwrite(bytes, 1, count, out) == count;
}

// One entry: its header, its bytes as stored, and the padding to a whole block. The file is
// stored compressed only when the member is smaller than the file and the file is not in a
// compressed format already; a member that cannot be made leaves the file plain.
bool writeEntry(FILE* out, const std::string& name, const std::string& data, bool* compressed) {
  static const char zeros[kTarBlock] = {};
  std::string member;
  *compressed =
      !isCompressedAlready(data) && makeGzipMember(data, &member) && member.size() < data.size();
  const std::string& stored = *compressed ? member : data;
  std::string header = makeTarHeader(name, stored.size());
  return writeBytes(out, header.data(), header.size()) &&
         writeBytes(out, stored.data(), stored.size()) &&
         writeBytes(out, zeros, tarPadding(stored.size()));
}

// Writes the archive under its partial name and renames it over the target; the count of
// compressed entries in *compressedCount.
bool writeArchive(const ArchivePlan& plan, int* compressedCount, PackReport* report) {
  FileHandle out(std::fopen(plan.partial.c_str(), "wb"));
  if (!out) {
    report->errors.push_back(plan.partial + ": cannot be written: " + std::strerror(errno));
    return false;
  }
  *compressedCount = 0;
  std::string failure;
  for (const std::string& name : plan.files) {
    std::string path = joinPath(plan.folder, name);
    std::string data;
    bool compressed = false;
    if (!readWholeFile(path, &data)) {
      failure = path + ": cannot be read: " + std::strerror(errno);
      break;
    }
    if (!writeEntry(out.get(), name, data, &compressed)) {
      failure = plan.partial + ": cannot be written: " + std::strerror(errno);
      break;
    }
    *compressedCount += compressed ? 1 : 0;
  }
  // A tar file ends with two zero blocks.
  static const char end[2 * kTarBlock] = {};
  if (failure.empty() && !writeBytes(out.get(), end, sizeof end)) {
    failure = plan.partial + ": cannot be written: " + std::strerror(errno);
  }
  if (std::fclose(out.release()) != 0 && failure.empty()) {
    failure = plan.partial + ": cannot be written: " + std::strerror(errno);
  }
  // The file system's rename, which replaces an existing archive on every platform (the C
  // library's does not on Windows).
  std::error_code error;
  if (failure.empty()) fs::rename(plan.partial, plan.target, error);
  if (failure.empty() && error) failure = plan.target + ": cannot be replaced: " + error.message();
  if (failure.empty()) return true;
  std::remove(plan.partial.c_str());
  report->errors.push_back(failure);
  return false;
}

// What an entry delivers to the engine: the open's result and, when it opened, the size the
// archive reports and every byte read up to the end.
struct EntryContent {
  int result;
  int size;
  std::string bytes;
};

EntryContent readEntry(Archive* archive, const std::string& name) {
  EntryContent content{archiveOpenEntry(archive, name.c_str()), 0, {}};
  if (content.result != ArchiveOk) return content;
  content.size = archiveEntrySize(archive);
  char piece[kReadPiece];
  int count = 0;
  while ((count = archiveRead(archive, piece, 1, sizeof piece)) > 0)
    content.bytes.append(piece, count);
  (void)archiveCloseEntry(archive);
  return content;
}

// The first difference between the two, or the empty text.
std::string difference(const EntryContent& packed, const EntryContent& original) {
  if (packed.result != original.result) {
    return "opens with result " + std::to_string(packed.result) + " where the folder's gives " +
           std::to_string(original.result);
  }
  if (packed.size != original.size) {
    return "reports " + std::to_string(packed.size) + " bytes where the folder's reports " +
           std::to_string(original.size);
  }
  if (packed.bytes.size() != original.bytes.size()) {
    return "delivers " + std::to_string(packed.bytes.size()) +
           " bytes where the folder's delivers " + std::to_string(original.bytes.size());
  }
  auto mismatch = std::mismatch(packed.bytes.begin(), packed.bytes.end(), original.bytes.begin());
  if (mismatch.first != packed.bytes.end()) {
    return "differs from the folder's at byte " +
           std::to_string(mismatch.first - packed.bytes.begin());
  }
  return "";
}

std::string plural(int count, const char* one, const char* many) {
  return std::to_string(count) + " " + (count == 1 ? one : many);
}

}  // namespace

bool verifyPackedArchive(const std::string& packed, const std::string& folder,
                         const std::vector<std::string>& names, std::string* fault) {
  ArchiveHandle archive(openGameArchive(packed.c_str()));
  if (!archive) {
    *fault = packed + ": the engine cannot open it";
    return false;
  }
  int count = archiveEntryCount(archive.get());
  if (count != static_cast<int>(names.size())) {
    *fault = packed + ": the engine finds " + plural(count, "entry", "entries") + " where " +
             std::to_string(names.size()) + " were packed";
    return false;
  }
  // A folder without any readable file is no archive to the engine; every open then gives 5,
  // and the packed archive has no entry to compare.
  ArchiveHandle source(openGameArchive(folder.c_str()));
  for (const std::string& name : names) {
    std::string found = difference(readEntry(archive.get(), name), readEntry(source.get(), name));
    if (!found.empty()) {
      *fault = packed;
      fault->append(": the entry ").append(name).append(" ").append(found);
      fault->append(" (").append(joinPath(folder, name)).append(")");
      return false;
    }
  }
  return true;
}

int packGame(const std::string& gameDir, const std::string& outDir, PackReport* report) {
  size_t errorsBefore = report->errors.size();
  std::vector<ArchivePlan> plans;
  for (const char* name : kArchiveNames) planArchive(gameDir, outDir, name, &plans, report);
  if (report->errors.size() > errorsBefore) return PackRefused;
  if (plans.empty()) {
    report->errors.push_back(gameDir + ": holds none of the archive folders ga, ma, sa and ta");
    return PackRefused;
  }
  std::error_code error;
  fs::create_directories(outDir, error);
  if (error) {
    report->errors.push_back(outDir + ": cannot be made: " + error.message());
    return PackRefused;
  }
  for (const ArchivePlan& plan : plans) {
    int compressed = 0;
    if (!writeArchive(plan, &compressed, report)) return PackRefused;
    std::string fault;
    if (!verifyPackedArchive(plan.target, plan.folder, plan.files, &fault)) {
      report->errors.push_back(fault);
      return PackRefused;
    }
    uintmax_t bytes = fs::file_size(plan.target, error);
    report->lines.push_back(
        plan.target + ": " + plural(static_cast<int>(plan.files.size()), "entry", "entries") +
        ", " + std::to_string(compressed) + " gzip-compressed, " +
        std::to_string(error ? 0 : bytes) + " bytes; every entry reads back as its file");
  }
  return PackDone;
}
