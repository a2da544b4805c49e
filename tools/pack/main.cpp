// tirnel-pack GAMEDIR OUTDIR: writes the game's archive folders ga, ma, sa and ta as the four
// tar files a game is shipped with, and reads each back with the engine's own archive code.
// The archives' bytes depend only on the files: names sorted, every time, owner and mode
// fixed, and gzip members that record neither a time nor a name.
//
// Exit status: 0 when every archive was written and reads back as its folder, 1 when a file
// cannot be packed (nothing is written then) or an archive cannot be written or reads back
// wrongly, 2 for wrong arguments.
#include <cstdio>
#include <cstring>

#include "pack_game.h"

namespace {

constexpr const char* kUsage = "usage: tirnel-pack GAMEDIR OUTDIR";

}  // namespace

int main(int argc, char** argv) {
  if (argc == 2 && std::strcmp(argv[1], "--help") == 0) {
    std::printf("%s\n", kUsage);
    return 0;
  }
  if (argc != 3 || argv[1][0] == '-' || argv[2][0] == '-') {
    std::fprintf(stderr, "%s\n", kUsage);
    return 2;
  }
  PackReport report;
  int status = packGame(argv[1], argv[2], &report);
  for (const std::string& line : report.lines) std::printf("tirnel-pack: %s\n", line.c_str());
  for (const std::string& error : report.errors) {
    std::fprintf(stderr, "tirnel-pack: %s\n", error.c_str());
  }
  return status;
}
