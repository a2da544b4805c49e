// Where the text face comes from. The layout expects a Mincho face at 20 points; on this
// platform fontconfig finds one, and a user can name a file of their own.
#pragma once

#include <cstddef>

// The size of the text face, in points, that every line of every text box is set in.
constexpr int kTextFontSize = 20;

// The file and the face index within it (a collection holds several faces) of the text face:
// the file named by TIRNEL_FONT when it is readable, else an installed "MS Mincho", else the
// best serif face that covers Japanese, else any serif face. False when there is none or the
// path does not fit into capacity bytes.
bool findFontPath(char* path, size_t capacity, int* faceIndex);
// Starts fontconfig's part of that search on a thread of its own, so that it overlaps what
// the program does meanwhile (opening the window takes about as long as the search). Nothing
// may change the environment while it runs, since fontconfig reads it;
// the next findFontPath then waits for its answer instead of searching. The answer serves that
// one call, which the program's start-up makes. Nothing is started when TIRNEL_FONT already
// names a readable file, when a search is under way or its answer is still untaken, or when no
// thread can be made (findFontPath then searches itself, as without this call).
void startFontSearch();
