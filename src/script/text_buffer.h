// The engine's growable NUL-terminated byte string. Operations that may allocate return 0, or
// 1 when memory is short, in which case the buffer keeps its former text.
#pragma once

struct TextBuffer {
  char* data;    // always NUL-terminated
  int length;
  int capacity;  // 8 at creation, doubling
};

TextBuffer* createTextBuffer();
void textBufferClear(TextBuffer* buffer);
[[nodiscard]] int textBufferReserve(TextBuffer* buffer, int size);
int textBufferSet(TextBuffer* buffer, const char* text);
int textBufferAppend(TextBuffer* buffer, const char* text);
// The first n characters of text; n never exceeds its length.
int textBufferSetN(TextBuffer* buffer, const char* text, int n);
int textBufferPutChar(TextBuffer* buffer, char character);
int textBufferAppendFormat(TextBuffer* buffer, const char* format, ...)
    __attribute__((format(printf, 2, 3)));
inline const char* textBufferData(const TextBuffer* buffer) { return buffer->data; }
void destroyTextBuffer(TextBuffer* buffer);  // null is ignored
