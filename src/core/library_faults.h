// A test seam at the engine's calls into libxml2, zlib and SDL that allocate. Such a call
// fails inside its library when memory runs out, which no test can bring about on purpose
// without starving the whole process; so each guarded call first asks libraryCallFails, and
// when a test has armed a failure the call is not made and its library's failure result is
// taken instead. Unarmed, the guard only counts the call.
#pragma once

// The nth guarded call from now (1 = the next one) fails; 0 switches failures off. With
// persistent set, that call and every later one fail.
void failLibraryCall(long nth, bool persistent = false);
// True when the guarded call about to be made is to fail; each guarded call asks once.
bool libraryCallFails();
// Number of guarded calls made since the program started (for tests that count).
long libraryCallCount();
