// Each header gets the fields the tar program needs to list and extract it (mode, owner,
// size, time, checksum, ustar magic); the engine itself reads only the name and size.
#include "support/tar_builder.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

namespace {

constexpr size_t kBlock = 512;
constexpr size_t kNameField = 100;

void putOctal(char* field, size_t width, unsigned long long value) {
  // width - 1 digits and a NUL, as tar writes them.
  std::snprintf(field, width, "%0*llo", static_cast<int>(width - 1), value);
}

void putText(char* field, size_t width, const std::string& text) {
  std::memcpy(field, text.data(), std::min(width, text.size()));
}

std::string header(const std::string& name, const TarMember& member, size_t size) {
  char block[kBlock] = {};
  putText(block, kNameField, name);
  putOctal(block + 100, 8, member.type == '5' ? 0755 : 0644);
  putOctal(block + 108, 8, 0);
  putOctal(block + 116, 8, 0);
  putOctal(block + 124, 12, size);
  putOctal(block + 136, 12, 1700000000);
  block[156] = member.type;
  std::memcpy(block + 257, "ustar", 6);
  std::memcpy(block + 263, "00", 2);
  putText(block + 265, 32, "tirnel");
  putText(block + 297, 32, "tirnel");
  putText(block + 345, 155, member.prefix);
  // The checksum is taken with its own field counted as blanks.
  std::memset(block + 148, ' ', 8);
  unsigned sum = 0;
  for (unsigned char c : block) sum += c;
  std::snprintf(block + 148, 7, "%06o", sum);
  block[155] = ' ';
  return std::string(block, kBlock);
}

void appendMember(std::string& out, const std::string& name, const TarMember& member) {
  out += header(name, member, member.data.size());
  out += member.data;
  out.append((kBlock - member.data.size() % kBlock) % kBlock, '\0');
}

}  // namespace

TarMember tarDirectory(const std::string& name) { return TarMember{name, "", '5', ""}; }

std::string makeTar(const std::vector<TarMember>& members, const TarOptions& options) {
  std::string out;
  for (const TarMember& member : members) {
    std::string name = options.dotSlashPrefix ? "./" + member.name : member.name;
    if (name.size() > kNameField) {
      TarMember longName{"././@LongLink", name + '\0', 'L', ""};
      appendMember(out, longName.name, longName);
      name.resize(kNameField);
    }
    appendMember(out, name, member);
  }
  out.append(kBlock * static_cast<size_t>(std::max(options.endBlocks, 0)), '\0');
  if (options.cutAt < out.size()) out.resize(options.cutAt);
  return out;
}
