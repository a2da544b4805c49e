// Writing a save document so that the previous file survives any failure. The document goes
// to a fresh temporary file beside the target (written by xmlSaveFile, so the bytes are
// exactly what it writes), which is synced to disk and checked, then renamed over the target;
// the directory is synced after the rename. A crash, a kill or a full disk at any moment
// leaves either the old file or the new one, never a truncated mixture.
#pragma once

#include <libxml/tree.h>

// 0 when the document now stands in path, 1 when any step failed. A failure up to the rename
// leaves the previous file at path untouched and no temporary file behind; when only the
// directory sync after the rename fails, the new file is already in place.
int saveDocumentAtomically(xmlDocPtr document, const char* path);

// The steps of a save, for the test hook below.
enum SaveFileStep {
  SaveStepNone = 0,
  SaveStepCreate,         // making the temporary file
  SaveStepWrite,          // xmlSaveFile into it
  SaveStepSync,           // flushing it to disk
  SaveStepRename,         // putting it in place of the target
  SaveStepSyncDirectory,  // flushing the directory entry
};

// Test hook: every later save behaves as if the given step had failed (SaveStepNone restores
// normal behaviour). The steps before it are really carried out, so the clean-up is exercised.
void failSaveFileStep(SaveFileStep step);
