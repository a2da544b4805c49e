// Reasons for a start-up that did not go as planned. The engine is silent by default; a reader
// who wants to know why the window did not open sets TIRNEL_LOG (to anything but "0"), and then
// every start-up step that fails writes one line to stderr, naming the step and quoting the
// library's own error text. A play that cannot go on at all (the game already runs in the
// folder, the display was lost) says why in the same form whether the log is on or not, since
// the reader would otherwise see nothing but a window that never came or went away.
#pragma once

// True when TIRNEL_LOG is set to a value other than "" and "0".
bool startupLogOn();
// Writes "tirnel: <step>: <detail>" and a newline to stderr when the log is on; a null or empty
// detail is written as "no reason given".
void logStartupFailure(const char* step, const char* detail);
// Writes "tirnel: <what>: <detail>" and a newline to stderr whether the log is on or not.
void tellReader(const char* what, const char* detail);
