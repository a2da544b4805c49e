/*
 * Reads and writes whole files as bytes, and sets up a throwaway copy of the demo for a program to
 * work in. workInDemoCopy changes the working directory of the whole process, so relative paths
 * given to the other helpers then lead into the copy. The copy's path is kept at file scope for
 * the handler that deletes it at exit.
 */
#include "support/files.h"

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>

void writeFile(const std::string& path, const std::string& bytes) {
  std::filesystem::path target(path);
  if (target.has_parent_path()) std::filesystem::create_directories(target.parent_path());
  std::ofstream out(target, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

std::string readFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

bool fileExists(const std::string& path) { return std::filesystem::exists(path); }

namespace {

std::filesystem::path demoCopy;

void removeDemoCopy() {
  std::error_code error;
  if (!demoCopy.empty()) std::filesystem::remove_all(demoCopy, error);
}

}  // namespace

bool workInDemoCopy(const char* prefix) {
  namespace fs = std::filesystem;
  const fs::path demo =
      fs::path(__FILE__).parent_path().parent_path().parent_path() / "demo" / "game";
  // mkdtemp overwrites the six X's in place, so pattern then holds the folder's real name.
  std::string pattern = std::string("/tmp/") + prefix + "-XXXXXX";
  if (!mkdtemp(pattern.data()) || chdir(pattern.c_str()) != 0) return false;
  if (demoCopy.empty()) std::atexit(removeDemoCopy);
  demoCopy = pattern;
  std::error_code error;
  for (const char* archive : {"ga", "ma", "sa", "ta"}) {
    fs::copy(demo / archive, archive, fs::copy_options::recursive, error);
    if (error) return false;
  }
  return true;
}
