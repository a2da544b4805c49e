// tirnel-check [--json] [GAMEDIR]: finds, before the game is played, every fault the engine
// would pass over in silence, and names its file, line and column. Exit status 0 when the
// game is clean (warnings allowed), 1 when it has errors, 2 when it cannot start at all.
#include <SDL/SDL.h>
#include <libxml/xmlerror.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "check_game.h"
#include "check_report.h"
#include "core/diagnostics.h"

namespace {

constexpr const char* kUsage = "usage: tirnel-check [--json] [GAMEDIR]";

// A document that does not parse is a finding of its own; libxml2's own lines would only
// repeat it on stderr.
void quietXmlError(void* /*context*/, const char* /*format*/, ...) {}

}  // namespace

int main(int argc, char** argv) {
  bool json = false;
  const char* gameDir = ".";
  bool haveDir = false;
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--json") == 0) {
      json = true;
    } else if (std::strcmp(argv[i], "--help") == 0) {
      std::printf("%s\n", kUsage);
      return 0;
    } else if (argv[i][0] == '-' || haveDir) {
      std::fprintf(stderr, "%s\n", kUsage);
      return 2;
    } else {
      gameDir = argv[i];
      haveDir = true;
    }
  }
  xmlSetGenericErrorFunc(nullptr, quietXmlError);
  // Checking decodes pictures and sounds but never shows or plays them.
  setenv("SDL_VIDEODRIVER", "dummy", 1);
  setenv("SDL_AUDIODRIVER", "dummy", 1);
  if (SDL_Init(0) != 0) {
    std::fprintf(stderr, "tirnel-check: %s\n", SDL_GetError());
    return 2;
  }
  CheckReport report;
  int status = checkGame(gameDir, &report);
  SDL_Quit();
  if (json) {
    std::fputs(reportJson(&report).c_str(), stdout);
  } else {
    std::fputs(reportText(&report).c_str(), stdout);
    if (!report.findings.empty()) {
      std::fprintf(stderr, "tirnel-check: %d error(s), %d warning(s)\n",
                   countSeverity(&report, SeverityError) + countSeverity(&report, SeverityFatal),
                   countSeverity(&report, SeverityWarning));
    }
  }
  return status;
}
