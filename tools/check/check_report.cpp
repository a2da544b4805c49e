/*
 * Gathers findings without repeats, orders them, and turns them into an exit status, plain lines
 * or a JSON document. Findings arrive through addFinding in whatever order the checks meet them,
 * and the two writers follow the order of the vector, so sortFindings belongs between the last
 * addition and the output. Severity is not stored in a finding: it is looked up from the code each
 * time, so the status, the counts and the JSON agree with one another.
 */
#include "check_report.h"

#include <algorithm>
#include <cstdio>
#include <tuple>

#include "core/diagnostics.h"
#include "core/utf8_text.h"

void addFinding(CheckReport* report, int code, const std::string& file, int line, int column,
                const std::string& message) {
  // All five fields have to match, so the same message at another column stays a finding of its
  // own.
  for (const Finding& finding : report->findings) {
    if (finding.code == code && finding.line == line && finding.column == column &&
        finding.file == file && finding.message == message) {
      return;
    }
  }
  report->findings.push_back(Finding{code, file, line, column, message});
}

void sortFindings(CheckReport* report) {
  // Stable, so findings that tie on all four keys and differ in their message keep the order they
  // were added in.
  std::stable_sort(report->findings.begin(), report->findings.end(),
                   [](const Finding& a, const Finding& b) {
                     return std::tie(a.file, a.line, a.column, a.code) <
                            std::tie(b.file, b.line, b.column, b.code);
                   });
}

int countSeverity(const CheckReport* report, int severity) {
  int count = 0;
  for (const Finding& finding : report->findings) {
    if (diagnosticSeverity(finding.code) == severity) ++count;
  }
  return count;
}

int checkExitStatus(const CheckReport* report) {
  // Fatal is tested first and outweighs any number of errors; warnings alone leave the status at
  // 0.
  if (countSeverity(report, SeverityFatal) > 0) return 2;
  return countSeverity(report, SeverityError) > 0 ? 1 : 0;
}

std::string reportText(const CheckReport* report) {
  std::string text;
  for (const Finding& finding : report->findings) {
    // The first call has no buffer and just measures. The second needs one byte more for the
    // closing zero, which the resize then takes off again.
    int length = formatDiagnostic(nullptr, 0, finding.code, finding.file.c_str(), finding.line,
                                  finding.column, finding.message.c_str());
    std::string line(static_cast<size_t>(length) + 1, '\0');
    formatDiagnostic(line.data(), line.size(), finding.code, finding.file.c_str(), finding.line,
                     finding.column, finding.message.c_str());
    line.resize(static_cast<size_t>(length));
    text += line;
    text += '\n';
  }
  return text;
}

namespace {

// A JSON string: quotes, backslashes and control characters escaped.
std::string quoted(const std::string& text) {
  std::string out = "\"";
  const auto* p = reinterpret_cast<const unsigned char*>(text.data());
  size_t i = 0;
  while (i < text.size()) {
    unsigned char c = p[i];
    if (c >= 0x80) {
      // A message may quote bytes that are not UTF-8 (that is what S113 is about); JSON
      // cannot carry them, so each such byte becomes the replacement character.
      Utf8Character character = decodeUtf8Character(p + i, text.size() - i);
      if (character.valid) {
        out.append(text, i, static_cast<size_t>(character.length));
      } else {
        out += "\\ufffd";
      }
      // Moves past the whole character, so its later bytes are not looked at one by one.
      i += static_cast<size_t>(character.length);
      continue;
    }
    if (c == '"' || c == '\\') {
      out += '\\';
      out += static_cast<char>(c);
    } else if (c < 0x20) {
      char escape[8];
      std::snprintf(escape, sizeof escape, "\\u%04x", c);
      out += escape;
    } else {
      out += static_cast<char>(c);
    }
    ++i;
  }
  return out + "\"";
}

}  // namespace

// Fatal findings are not part of "errors": a report holding a single fatal finding has status 2
// and errors 0.
std::string reportJson(const CheckReport* report) {
  std::string json = "{\"status\": " + std::to_string(checkExitStatus(report)) +
                     ", \"errors\": " + std::to_string(countSeverity(report, SeverityError)) +
                     ", \"warnings\": " + std::to_string(countSeverity(report, SeverityWarning)) +
                     ", \"findings\": [";
  bool first = true;
  for (const Finding& finding : report->findings) {
    json += first ? "\n  " : ",\n  ";
    first = false;
    const char* id = diagnosticId(finding.code);
    json += "{\"file\": " + quoted(finding.file) + ", \"line\": " + std::to_string(finding.line) +
            ", \"column\": " + std::to_string(finding.column) + ", \"severity\": " +
            quoted(severityName(diagnosticSeverity(finding.code))) +
            ", \"code\": " + quoted(id ? id : "?") + ", \"message\": " + quoted(finding.message) +
            "}";
  }
  // With no findings the array closes at once, as [].
  json += first ? "]}\n" : "\n]}\n";
  return json;
}
