// Writes a resource archive into the working directory, as a directory of files or as a tar
// file, from (name, bytes) members, so that a test can run the same case over both forms.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "support/tar_builder.h"

struct Archive;

// Destroys the archive it holds when the test's owner of it goes, on every way out.
struct ArchiveDeleter {
  void operator()(Archive* archive) const;
};
using ArchivePtr = std::unique_ptr<Archive, ArchiveDeleter>;

enum class ArchiveForm { Directory, Tar };

const char* archiveFormName(ArchiveForm form);

// A directory form writes each member's data to "name/member"; a tar form writes makeTar.
void writeArchive(const std::string& name, ArchiveForm form, const std::vector<TarMember>& members);

// Everything the open entry delivers to getChar from here on (at most limit bytes).
std::string readToEnd(Archive* archive, size_t limit = 1 << 26);
// Opens the entry, reads it to its end with getChar and closes it; "<error N>" on failure.
std::string readEntry(Archive* archive, const char* name);
