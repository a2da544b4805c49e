#include "core/number_text.h"

#include <cerrno>
#include <climits>
#include <cstdlib>

bool readStrictInteger(const char* text, int* number) {
  if (!text) return false;
  char* end = nullptr;
  errno = 0;
  long value = std::strtol(text, &end, 10);
  if (end == text || *end != '\0' || errno == ERANGE) return false;
  if (value < INT_MIN || value > INT_MAX) return false;
  *number = static_cast<int>(value);
  return true;
}
