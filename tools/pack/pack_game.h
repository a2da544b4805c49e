// Packs a game's four archive folders (ga, ma, sa, ta) into four tar files of the same names,
// as a game is shipped, and reads each back with the engine's own archive code before saying
// that it is done.
#pragma once

#include <string>
#include <vector>

enum PackStatus {
  PackDone = 0,     // every archive written and read back as its folder reads
  PackRefused = 1,  // a file cannot be packed, an archive cannot be written or reads wrongly
};

struct PackReport {
  std::vector<std::string> lines;   // one per archive written, and notes on folders skipped
  std::vector<std::string> errors;  // each names the file or archive at fault
};

// Writes OUTDIR/ga, OUTDIR/ma, OUTDIR/sa and OUTDIR/ta from the folders of GAMEDIR: the regular
// files directly inside each folder (what the engine's directory source serves), sorted by
// name, each stored gzip-compressed when that makes it smaller and it is not compressed
// already. Every name is checked before anything is written, so a refused game leaves OUTDIR
// as it was; each archive is written beside its target and renamed over it. A folder that is
// missing is passed over with a note (the engine does without it), but one of the four must
// be there.
int packGame(const std::string& gameDir, const std::string& outDir, PackReport* report);

// Opens the packed archive and the folder it was made from as the engine opens archives, and
// compares each named entry: the open's result, the size and every byte delivered. True when
// they agree and the archive holds exactly those entries; otherwise the first difference in
// *fault.
bool verifyPackedArchive(const std::string& packed, const std::string& folder,
                         const std::vector<std::string>& names, std::string* fault);
