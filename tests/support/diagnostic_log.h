// What the engine's log of findings writes while a piece of a test runs: TIRNEL_LOG is set to
// "1" (or removed) for the run, the log's memory of what it already wrote is forgotten first,
// and standard error goes to a file that is read back afterwards.
#pragma once

#include <functional>
#include <string>

// Everything written to stderr during run, with the log on or off; TIRNEL_LOG is as before
// afterwards.
std::string logWrittenDuring(bool logOn, const std::function<void()>& run);
