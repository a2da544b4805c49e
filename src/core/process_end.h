// Ending the process when the usual end cannot be had: after the window system went away, every
// step of closing SDL would talk to the lost server, so the program writes what the play keeps
// and leaves at once (posix/process_end.cpp).
#pragma once

// Makes the process end with status 1 should it still run after seconds, so that a write that
// hangs (a disk gone away) cannot keep it running.
void endProcessWithin(unsigned seconds);
// Flushes the C streams and ends the process with the status at once, without the exit
// handlers.
[[noreturn]] void endProcessNow(int status);
