// Which statements the reader has seen in any play, so that skipping can stop at the first
// message not yet read. The set lives in "ReadSet.xml" beside the saves, a file of its own
// (the global save's bytes stay exactly as they are), and is written atomically like them.
#pragma once

struct ReadSet;

constexpr char kReadSetPath[] = "ReadSet.xml";

ReadSet* createReadSet();  // an empty set, or null when memory is short
void destroyReadSet(ReadSet* set);  // null is ignored
// Adds the statement of the scenario file; 0 when it is in the set (also when it was), 1 when
// memory is short (the set is as before).
int readSetAdd(ReadSet* set, const char* file, int statement);
bool readSetContains(const ReadSet* set, const char* file, int statement);
int readSetSize(const ReadSet* set);  // statements in all files
// Replaces the set with the file's; 1, with the set left empty, when the file is missing, not
// well-formed, above 16 MiB or memory is short. Entries that make no sense (negative, unordered)
// are skipped, and so is every run past four million statements in all.
int loadReadSet(ReadSet* set, const char* path);
// 0 when the file now holds the set, 1 when it could not be written (the old file stays).
int saveReadSet(const ReadSet* set, const char* path);
