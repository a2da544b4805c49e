/*
 * Writes members either as one tar file or as one file each, and reads an entry back by opening
 * it, draining it a character at a time and closing it.
 */
#include "support/archive_fixture.h"

#include "resources/archive.h"
#include "support/files.h"

void ArchiveDeleter::operator()(Archive* archive) const { archiveDestroy(archive); }

const char* archiveFormName(ArchiveForm form) {
  return form == ArchiveForm::Directory ? "directory" : "tar";
}

void writeArchive(const std::string& name, ArchiveForm form,
                  const std::vector<TarMember>& members) {
  if (form == ArchiveForm::Tar) {
    writeFile(name, makeTar(members));
    return;
  }
  for (const TarMember& member : members) writeFile(name + "/" + member.name, member.data);
}

std::string readToEnd(Archive* archive, size_t limit) {
  std::string bytes;
  // The limit is tested first, so no byte past it is taken from the entry; c stays an int until -1
  // has been ruled out.
  for (int c; bytes.size() < limit && (c = archiveGetChar(archive)) != -1;) {
    bytes += static_cast<char>(c);
  }
  return bytes;
}

std::string readEntry(Archive* archive, const char* name) {
  int result = archiveOpenEntry(archive, name);
  if (result != ArchiveOk) return "<error " + std::to_string(result) + ">";
  std::string bytes = readToEnd(archive);
  archiveCloseEntry(archive);
  return bytes;
}
