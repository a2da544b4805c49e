// The reader's choice of window scale, kept beside the saves in a small document of its own,
// "WindowScale.xml" (<WindowScale>2</WindowScale>), written atomically like them, so that the
// window comes back at the size the reader last chose.
#pragma once

constexpr char kWindowScalePath[] = "WindowScale.xml";

// The scale the file holds, 1 to 3; 0 when it is missing, not well-formed or holds anything
// else.
int loadWindowScale(const char* path);
// 0 when the file now holds the scale, 1 when the scale is not 1 to 3 or the file could not be
// written (the old file stays).
int saveWindowScale(int scale, const char* path);
