/*
 * Reads and writes whole files in binary mode, so that the bytes pass through without newline
 * conversion.
 */
#include "support/files.h"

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
  // A stream that did not open ends at once, so a missing file reads like an empty one; fileExists
  // tells them apart.
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

bool fileExists(const std::string& path) { return std::filesystem::exists(path); }
