// The findings of one check of a game: each a code of diagnostics.h with its place, written as
// lines for a person or as JSON for an editor or a CI job.
#pragma once

#include <string>
#include <vector>

struct Finding {
  int code;
  std::string file;  // relative to the game folder, e.g. "ta/start"; empty for the folder
  int line;          // 0 when unknown
  int column;        // 0 when unknown
  std::string message;
};

struct CheckReport {
  std::vector<Finding> findings;
};

// Adds the finding unless the very same one is already there.
void addFinding(CheckReport* report, int code, const std::string& file, int line, int column,
                const std::string& message);
// Orders the findings by file, line, column and code, so that the output is stable.
void sortFindings(CheckReport* report);
// 2 when a finding is fatal (the game cannot start), 1 when one is an error, else 0.
int checkExitStatus(const CheckReport* report);
int countSeverity(const CheckReport* report, int severity);
// One "file:line:column: severity code: message" line per finding.
std::string reportText(const CheckReport* report);
// {"status": n, "errors": n, "warnings": n, "findings": [{"file", "line", "column",
// "severity", "code", "message"}...]}
std::string reportJson(const CheckReport* report);
