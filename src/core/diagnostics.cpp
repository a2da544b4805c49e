// The table of codes, the one line format both the checker and the engine write, and the
// engine's log of what it skipped while playing. The log remembers a hash of each finding it
// wrote in a fixed table, so a command inside a loop is named once, and a story that keeps
// failing cannot make the log grow without bound: once the table is full, new findings are no
// longer written.
#include "core/diagnostics.h"

#include <cstdint>
#include <cstdio>
#include <cstring>

#include "core/startup_log.h"

namespace {

struct DiagnosticRow {
  const char* id;
  int severity;
};

// In the order of DiagnosticCode.
const DiagnosticRow rows[] = {
    {"S101", SeverityWarning}, {"S102", SeverityWarning}, {"S103", SeverityWarning},
    {"S104", SeverityWarning}, {"S105", SeverityWarning}, {"S106", SeverityWarning},
    {"S107", SeverityWarning}, {"S108", SeverityWarning}, {"S109", SeverityWarning},
    {"S110", SeverityWarning}, {"S111", SeverityWarning}, {"S112", SeverityWarning},
    {"S113", SeverityError},   {"C201", SeverityError},   {"C202", SeverityError},
    {"C203", SeverityError},   {"C204", SeverityWarning}, {"L301", SeverityError},
    {"L302", SeverityError},   {"L303", SeverityWarning}, {"L304", SeverityWarning},
    {"V401", SeverityError},   {"V402", SeverityError},   {"V403", SeverityWarning},
    {"V404", SeverityError},   {"V405", SeverityWarning}, {"V406", SeverityWarning},
    {"R501", SeverityError},   {"R502", SeverityError},   {"R503", SeverityWarning},
    {"R504", SeverityError},   {"X601", SeverityWarning}, {"X602", SeverityWarning},
    {"X603", SeverityWarning}, {"X604", SeverityFatal},   {"X605", SeverityFatal},
    {"X606", SeverityWarning}, {"P701", SeverityError},   {"S114", SeverityWarning},
    {"R505", SeverityError},   {"R506", SeverityError},
};
static_assert(sizeof rows / sizeof rows[0] == DiagnosticCodeCount, "one row per code");

constexpr int kRememberedLimit = 4096;  // a power of two
uint64_t remembered[kRememberedLimit];  // 0 is a free slot
int rememberedCount = 0;

uint64_t mix(uint64_t hash, const char* text) {
  for (const char* p = text ? text : ""; *p; ++p) {
    hash ^= static_cast<unsigned char>(*p);
    hash *= 1099511628211ULL;
  }
  return hash * 31 + 7;
}

uint64_t findingHash(int code, const char* file, int line, int column, const char* message) {
  uint64_t hash = 14695981039346656037ULL ^ static_cast<uint64_t>(code);
  hash = mix(hash, file);
  if (line > 0) {
    hash ^= static_cast<uint64_t>(line) << 20 ^ static_cast<uint64_t>(column);
    hash *= 1099511628211ULL;
  } else {
    hash = mix(hash, message);
  }
  return hash == 0 ? 1 : hash;
}

// True the first time the hash is seen; false for a repeat or when the table is full.
bool rememberOnce(uint64_t hash) {
  unsigned slot = static_cast<unsigned>(hash) & (kRememberedLimit - 1);
  while (remembered[slot] != 0) {
    if (remembered[slot] == hash) return false;
    slot = (slot + 1) & (kRememberedLimit - 1);
  }
  // Keep a quarter free so that probing stays short.
  if (rememberedCount >= kRememberedLimit / 4 * 3) return false;
  remembered[slot] = hash;
  ++rememberedCount;
  return true;
}

}  // namespace

const char* diagnosticId(int code) {
  if (code < 0 || code >= DiagnosticCodeCount) return nullptr;
  return rows[code].id;
}

int diagnosticSeverity(int code) {
  if (code < 0 || code >= DiagnosticCodeCount) return SeverityWarning;
  return rows[code].severity;
}

const char* severityName(int severity) {
  if (severity == SeverityFatal) return "fatal";
  return severity == SeverityError ? "error" : "warning";
}

int formatDiagnostic(char* out, size_t size, int code, const char* file, int line, int column,
                     const char* message) {
  char place[300] = "";
  if (file && file[0]) {
    if (line > 0 && column > 0) {
      std::snprintf(place, sizeof place, "%.250s:%d:%d: ", file, line, column);
    } else if (line > 0) {
      std::snprintf(place, sizeof place, "%.250s:%d: ", file, line);
    } else {
      std::snprintf(place, sizeof place, "%.250s: ", file);
    }
  }
  const char* id = diagnosticId(code);
  return std::snprintf(out, size, "%s%s %s: %s", place, severityName(diagnosticSeverity(code)),
                       id ? id : "?", message ? message : "");
}

void logDiagnostic(int code, const char* file, int line, int column, const char* message) {
  if (!startupLogOn()) return;
  if (!rememberOnce(findingHash(code, file, line, column, message))) return;
  char text[1024];
  formatDiagnostic(text, sizeof text, code, file, line, column, message);
  std::fprintf(stderr, "tirnel: %s\n", text);
  std::fflush(stderr);
}

void resetDiagnosticLog() {
  std::memset(remembered, 0, sizeof remembered);
  rememberedCount = 0;
}

void reportTo(const DiagnosticSink* sink, int code, int line, int column, const char* message) {
  if (sink && sink->report) sink->report(sink->data, code, line, column, message);
}
