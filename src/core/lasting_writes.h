// What must outlive the play when the program cannot end it the usual way. A normal end
// finishes every task, and the tasks write what they keep (the global save, the read marks);
// a play that loses its window system has no such end, since the library that tells of it
// ends the process from inside its own call. Core does not know what is kept or where: the
// program's wiring registers the write here, and the program runs it once on such an end.
#pragma once

// Writes what must outlive the play, as things stand; it may be called from deep inside a
// frame, so it only writes and changes nothing the play uses.
using LastingWrite = void (*)();

// Registers the write (null: nothing to write).
void setLastingWrite(LastingWrite write);
// Runs the registered write the first time it is called; later calls, a call from inside the
// write included, do nothing.
void writeWhatOutlivesThePlay();
