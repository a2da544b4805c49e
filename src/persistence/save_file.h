// Writing a save document so that the previous file survives any failure. The document is
// serialized as xmlSaveFile would write it (so the bytes are exactly its bytes) and goes to a fresh
// temporary file beside the target, through a descriptor of the writer's own, which is synced to
// disk, read back with the engine's own reader and compared with the document, given the old file's
// permission bits, then renamed over the target; the directory is synced after the rename. A crash,
// a kill or a full disk at any moment leaves either the old file or the new one, never a truncated
// mixture, and a document the reader would refuse, or read with texts lost, never replaces a good
// one. What a plain write keeps is kept: a save that is a symbolic link stays a link and its target
// is replaced (only where that target lies inside the working folder: a game may ship a save that
// links elsewhere), a save the player made read-only or that is no regular file stays as it is (and
// the save fails), and a save in a folder the player may not write in is written in place.
// Temporary files left by a crash or a kill are removed by the next save.
#pragma once

#include <libxml/tree.h>

// 0 when the document now stands in path, 1 when any step failed. Links in path are followed (at
// most 40, a relative one from its own directory) to the file that is replaced; when the folder
// that holds that file is not the working folder or one below it (by real paths, so that neither an
// absolute link, nor "..", nor a linked folder leads out), the save fails and nothing is written
// anywhere. A new file gets the usual 0666 less the umask. Before writing, temporary files of the
// same target whose process is gone are removed, never those of another running process; one with
// this process's own id is an earlier process's, so saves are made one at a time, never from two
// threads at once. A failure up to the rename, a refusal by the reader included, leaves the
// previous file untouched and no temporary file of this save behind; when only the directory sync
// after the rename fails, the new file is already in place. An existing target that is not a
// regular file, or that the player may not write, fails the save untouched. Where no temporary file
// can be made beside the target for want of permission but the target itself is writable, the
// document is checked in memory, its whole length reserved on disk, and then written over the
// target directly; that one case cannot survive a crash in the middle of the write.
int saveDocumentAtomically(xmlDocPtr document, const char* path);
// The same for a kind of document that is read back only up to cap bytes: a document larger
// than that is not written, and the save fails with the previous file in place.
int saveDocumentWithin(xmlDocPtr document, const char* path, long cap);
// The same for a file of plain bytes (a save's picture): size bytes in place of path, checked
// byte for byte once on disk; 0 when they now stand there, 1 when any step failed (the
// previous file stays).
int saveBytesAtomically(const char* data, int size, const char* path);
// Removes the file that path names in the working folder (a link there, never its target);
// 0 when nothing stands there any more, 1 when it could not be removed or is no file.
int removeSaveFile(const char* path);

// Sets bytes (a block of the engine's allocator, for the caller to free with engineFree) and size
// to the document as a save of it writes it into its file. 0, or 1 when memory is short, and
// bytes is then null.
int serializeDocument(xmlDocPtr document, char** bytes, int* size);

// True when something stands at path (a file, a link, anything): a save there would replace it.
bool saveFileExists(const char* path);

// The steps of a save, for the test hook below.
enum SaveFileStep {
  SaveStepNone = 0,
  SaveStepCreate,         // making the temporary file
  SaveStepWrite,          // writing the bytes into it (or over the target, in place)
  SaveStepSync,           // flushing it to disk
  SaveStepRename,         // putting it in place of the target
  SaveStepSyncDirectory,  // flushing the directory entry
  SaveStepClose,          // closing the written file
};

// Test hook: every later save behaves as if the given step had failed (SaveStepNone restores
// normal behaviour). The steps before it are really carried out, so the clean-up is exercised.
void failSaveFileStep(SaveFileStep step);
