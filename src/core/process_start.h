// What the process needs of its surroundings before it opens anything. A program started with
// a standard stream closed hands that descriptor number to the first file it opens: the X
// connection would then receive whatever the libraries write to "standard output", and the
// session would break or hang. A file size limit (ulimit -f) ends a process that writes past it
// with SIGXFSZ, so a save that crossed it would end the play with its globals unsaved and a
// temporary file left; ignored, the signal turns into a failed write, which the save writer
// handles as a full disk.
#pragma once

// Opens /dev/null on each of descriptors 0, 1 and 2 that is closed, and ignores SIGXFSZ. Called
// first thing in main, before any file is opened.
void prepareProcess();
