// Opening the files of archives. A name where an archive or an entry is expected may be a
// named pipe or a device, and opening one of those for reading can wait forever for a writer;
// so a file is opened without blocking, examined through the open descriptor, and handed out
// only when it is a regular file. This is the POSIX version; another platform puts its own
// beside it. A large read of a file opened this way may also bypass the stream's buffer.
#pragma once

#include <cstddef>
#include <cstdio>

// The file at path as a stream for reading ("rb") when it is a regular file, else null. When
// size is not null it receives the file's size as the open file reports it.
FILE* openRegularFile(const char* path, long long* size);
// Reads up to size bytes from offset in the file straight into buffer, past the stream's
// buffer and without moving the stream's position; the number of bytes read, fewer only at
// the end of the file or on an error.
size_t readFileAt(FILE* file, long long offset, void* buffer, size_t size);
