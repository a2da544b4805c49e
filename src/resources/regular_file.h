// Opening the files of archives. A name where an archive or an entry is expected may be a
// named pipe or a device, and opening one of those for reading can wait forever for a writer;
// so a file is opened without blocking, examined through the open descriptor, and handed out
// only when it is a regular file. This is the POSIX version; another platform puts its own
// beside it. A large read of a file opened this way may also bypass the stream's buffer.
//
// A folder archive's entry is opened only when the file it names lies inside the folder: an
// entry that is a symbolic link is followed only to a file whose resolved path lies inside the
// folder's own resolved path, so that a game cannot reach a file elsewhere through a link. The
// folder itself may be a link; whoever set up the working folder chose it.
#pragma once

#include <cstddef>
#include <cstdio>

// The file at path as a stream for reading ("rb") when it is a regular file, else null. When
// size is not null it receives the file's size as the open file reports it.
FILE* openRegularFile(const char* path, long long* size);
// The entry path ("folder/name", name without a directory part) as openRegularFile opens it,
// but only when its resolved path lies inside resolvedFolder, the folder's resolved path
// (resolveFolder); a link to anywhere else, or a dangling one, gives null.
FILE* openRegularFileInside(const char* path, const char* resolvedFolder, long long* size);
// The resolved path of the folder (no link, no "." or ".." in it), in an engineMalloc'd text;
// null when it cannot be resolved or memory is short.
char* resolveFolder(const char* folder);
// Reads up to size bytes from offset in the file straight into buffer, past the stream's
// buffer and without moving the stream's position; the number of bytes read, fewer only at
// the end of the file or on an error.
size_t readFileAt(FILE* file, long long offset, void* buffer, size_t size);
