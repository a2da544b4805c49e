/*
 * Answers the local date and time through a replaceable source; setting null brings the system
 * clock back.
 */
#include "core/local_time.h"

#include <ctime>

namespace {

LocalTime systemLocalTime() {
  std::time_t now = std::time(nullptr);
  std::tm parts{};
  localtime_r(&now, &parts);
  // tm counts years from 1900 and months from 0, so 124 and 0 become 2024 and 1.
  return LocalTime{parts.tm_year + 1900, parts.tm_mon + 1, parts.tm_mday,
                   parts.tm_hour,        parts.tm_min,     parts.tm_sec};
}

LocalTime (*timeSource)() = systemLocalTime;

}  // namespace

LocalTime engineLocalTime() { return timeSource(); }

void setLocalTimeSource(LocalTime (*source)()) { timeSource = source ? source : systemLocalTime; }
