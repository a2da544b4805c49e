// The start-up log: one line per failed step, written at once so that the line is there even
// when the program ends right after it.
#include "core/startup_log.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

bool startupLogOn() {
  const char* value = std::getenv("TIRNEL_LOG");
  return value && value[0] != '\0' && std::strcmp(value, "0") != 0;
}

void logStartupFailure(const char* step, const char* detail) {
  if (startupLogOn()) tellReader(step, detail);
}

void tellReader(const char* what, const char* detail) {
  if (!detail || detail[0] == '\0') detail = "no reason given";
  std::fprintf(stderr, "tirnel: %s: %s\n", what, detail);
  std::fflush(stderr);
}
