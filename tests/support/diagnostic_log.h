// What the engine's log of findings writes while a piece of a test runs: TIRNEL_LOG is set to
// "1" (or removed) for the run, the log's memory of what it already wrote is forgotten first,
// and standard error goes to a file that is read back afterwards. Beside it, a sink that keeps
// every finding a reader tells it, for tests of what the readers tell a tool.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "core/diagnostics.h"

// A finding as a reader tells it to its sink.
struct HeardFinding {
  int code;
  int line;
  int column;
  std::string message;  // empty when the reader gave none
};

// A sink that appends every finding it is told to findings.
DiagnosticSink findingCollector(std::vector<HeardFinding>* findings);

// Everything written to stderr during run, with the log on or off; TIRNEL_LOG is as before
// afterwards.
std::string logWrittenDuring(bool logOn, const std::function<void()>& run);
