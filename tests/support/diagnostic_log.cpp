/*
 * Catches what a function writes to stderr by pointing descriptor 2 at a temporary file while it
 * runs. The environment switch is set first and put back last, by the destructor of a local
 * object, so the early return restores it too. Findings reach a vector another way: the sink
 * carries its address as plain data, so the vector must outlive the sink's use.
 */
#include "support/diagnostic_log.h"

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <optional>

#include "core/diagnostics.h"

namespace {

// Sets TIRNEL_LOG for the lifetime of the record and puts the old value back.
class LogSwitch {
 public:
  explicit LogSwitch(bool on) {
    const char* old = std::getenv("TIRNEL_LOG");
    // Copied, because setenv and unsetenv may invalidate the text that getenv returned.
    if (old) old_ = old;
    if (on) {
      setenv("TIRNEL_LOG", "1", 1);
    } else {
      unsetenv("TIRNEL_LOG");
    }
  }
  LogSwitch(const LogSwitch&) = delete;
  LogSwitch& operator=(const LogSwitch&) = delete;
  ~LogSwitch() {
    if (old_) {
      setenv("TIRNEL_LOG", old_->c_str(), 1);
    } else {
      unsetenv("TIRNEL_LOG");
    }
  }

 private:
  std::optional<std::string> old_;
};

void collectFinding(void* data, int code, int line, int column, const char* message) {
  static_cast<std::vector<HeardFinding>*>(data)->push_back(
      {code, line, column, message ? message : ""});
}

std::string readAll(FILE* file) {
  std::string text;
  // The file shares its offset with descriptor 2, which the run left at the end.
  std::rewind(file);
  char buffer[4096];
  size_t got = 0;
  while ((got = std::fread(buffer, 1, sizeof buffer, file)) > 0) text.append(buffer, got);
  return text;
}

}  // namespace

DiagnosticSink findingCollector(std::vector<HeardFinding>* findings) {
  return {collectFinding, findings};
}

std::string logWrittenDuring(bool logOn, const std::function<void()>& run) {
  LogSwitch log(logOn);
  resetDiagnosticLog();
  std::fflush(stderr);
  FILE* capture = std::tmpfile();
  int saved = dup(STDERR_FILENO);
  if (!capture || saved < 0 || dup2(fileno(capture), STDERR_FILENO) < 0) {
    if (capture) std::fclose(capture);
    if (saved >= 0) close(saved);
    return "(stderr could not be captured)";
  }
  run();
  // Text still buffered here would otherwise go to the restored stderr and miss the capture.
  std::fflush(stderr);
  dup2(saved, STDERR_FILENO);
  close(saved);
  std::string text = readAll(capture);
  std::fclose(capture);
  return text;
}
