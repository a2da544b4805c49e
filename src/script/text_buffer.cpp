// A text buffer is a NUL-terminated byte string whose allocation doubles when a write needs
// more room. Every writing operation reserves first and writes only once the reservation
// succeeded, so running out of memory leaves the former text and length untouched. Formatted
// appends print straight into the free room and, when the text did not fit, double the buffer
// and print again.
#include "script/text_buffer.h"

#include <climits>
#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "core/array_growth.h"
#include "core/engine_alloc.h"

namespace {

constexpr int kInitialCapacity = 8;

// Offset of text inside the buffer's own bytes, or -1 when it lies elsewhere. A text taken from
// the buffer itself must be found again after a reservation has moved the data.
long long offsetInside(const TextBuffer* buffer, const char* text) {
  if (text < buffer->data || text > buffer->data + buffer->length) return -1;
  return text - buffer->data;
}

// Reserves size bytes and then copies n bytes of text to position at, ending the text there.
int writeAt(TextBuffer* buffer, int at, const char* text, size_t n) {
  long long end = static_cast<long long>(at) + static_cast<long long>(n);
  if (end >= INT_MAX) return 1;
  long long inside = offsetInside(buffer, text);
  if (textBufferReserve(buffer, static_cast<int>(end + 1)) != 0) return 1;
  if (inside >= 0) text = buffer->data + inside;
  std::memmove(buffer->data + at, text, n);
  buffer->data[end] = '\0';
  buffer->length = static_cast<int>(end);
  return 0;
}

// One attempt at printing into the free room: 0 when the whole text fitted, 1 when the
// buffer must grow and the text be printed again, -1 when printing itself failed.
int printIntoRoom(TextBuffer* buffer, const char* format, va_list arguments) {
  int room = buffer->capacity - buffer->length;
  int written =
      std::vsnprintf(buffer->data + buffer->length, static_cast<size_t>(room), format, arguments);
  if (written < 0) return -1;  // an output error, not truncation: more room would not help
  if (written >= room) return 1;
  buffer->length += written;
  return 0;
}

}  // namespace

TextBuffer* createTextBuffer() {
  auto* buffer = static_cast<TextBuffer*>(engineCalloc(1, sizeof(TextBuffer)));
  if (!buffer) return nullptr;
  buffer->data = static_cast<char*>(engineMalloc(kInitialCapacity));
  if (!buffer->data) {
    engineFree(buffer);
    return nullptr;
  }
  buffer->data[0] = '\0';
  buffer->capacity = kInitialCapacity;
  return buffer;
}

void textBufferClear(TextBuffer* buffer) {
  buffer->data[0] = '\0';
  buffer->length = 0;
}

int textBufferReserve(TextBuffer* buffer, int size) {
  // A size equal to the capacity fits: nothing grows.
  return growArrayOf(&buffer->data, &buffer->capacity, size, kInitialCapacity) ? 0 : 1;
}

int textBufferSet(TextBuffer* buffer, const char* text) {
  return writeAt(buffer, 0, text, std::strlen(text));
}

int textBufferAppend(TextBuffer* buffer, const char* text) {
  return writeAt(buffer, buffer->length, text, std::strlen(text));
}

int textBufferSetN(TextBuffer* buffer, const char* text, int n) {
  return writeAt(buffer, 0, text, n > 0 ? static_cast<size_t>(n) : 0);
}

int textBufferPutChar(TextBuffer* buffer, char character) {
  if (buffer->length >= INT_MAX - 2) return 1;
  if (textBufferReserve(buffer, buffer->length + 2) != 0) return 1;
  buffer->data[buffer->length++] = character;
  buffer->data[buffer->length] = '\0';
  return 0;
}

int textBufferAppendFormat(TextBuffer* buffer, const char* format, ...) {
  // Each attempt starts the arguments afresh, since printing consumes them.
  for (;;) {
    va_list arguments;
    va_start(arguments, format);
    int attempt = printIntoRoom(buffer, format, arguments);
    va_end(arguments);
    if (attempt == 0) return 0;
    if (attempt < 0 || buffer->capacity > INT_MAX / 2 ||
        textBufferReserve(buffer, buffer->capacity * 2) != 0) {
      buffer->data[buffer->length] = '\0';  // discard the partial output
      return 1;
    }
  }
}

void destroyTextBuffer(TextBuffer* buffer) {
  if (!buffer) return;
  engineFree(buffer->data);
  engineFree(buffer);
}
