// Builds a tar file in memory from (name, bytes) members, so that a test, a benchmark or the
// demo packer can write the exact archive it needs. The output is an ordinary ustar file that
// the tar program also reads; options make the unusual shapes the engine must cope with.
#pragma once

#include <string>
#include <utility>
#include <vector>

struct TarMember {
  TarMember(std::string name, std::string data, char type = '0', std::string prefix = "")
      : name(std::move(name)), data(std::move(data)), type(type), prefix(std::move(prefix)) {}

  std::string name;
  std::string data;
  char type;           // '0' file, '5' directory, 'L' GNU long-name record, ...
  std::string prefix;  // the ustar name prefix field (offset 345), usually empty
};

struct TarOptions {
  // Writes every name with "./" in front, as `tar -C dir .` does.
  bool dotSlashPrefix = false;
  // Zero blocks written after the last member (a tar file normally ends with two).
  int endBlocks = 2;
  // Cuts the finished file to this many bytes (npos keeps it whole).
  size_t cutAt = std::string::npos;
};

// A directory member: type '5', no data; the name should end with '/'.
TarMember tarDirectory(const std::string& name);

// The tar file. A name longer than 100 bytes is written as GNU tar writes it: a record named
// "././@LongLink" of type 'L' holding the whole name, then the member under the name's first
// 100 bytes. A name of exactly 100 bytes fills its field without a NUL.
std::string makeTar(const std::vector<TarMember>& members, const TarOptions& options = {});
