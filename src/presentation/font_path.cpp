// Font discovery through fontconfig. Fontconfig always answers a match with some face, so an
// answer is taken only when it is what was asked for: the family itself for "MS Mincho" (its
// nearest match is often a face without a single Japanese glyph), a language set holding
// Japanese for the serif request. Plain "serif" is the last resort, for machines without any
// Japanese face; such a face still draws Latin text.
#include "presentation/font_path.h"

#include <fontconfig/fontconfig.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <memory>

namespace {

// What a match must show to be accepted.
enum class Check { Family, Japanese, Anything };

struct Request {
  const char* pattern;
  Check check;
};

const Request kRequests[] = {
    {"MS Mincho", Check::Family},
    {"serif:lang=ja", Check::Japanese},
    {"serif", Check::Anything},
};

struct ConfigCloser {
  void operator()(FcConfig* config) const { FcConfigDestroy(config); }
};
struct PatternCloser {
  void operator()(FcPattern* pattern) const { FcPatternDestroy(pattern); }
};
using ConfigHandle = std::unique_ptr<FcConfig, ConfigCloser>;
using PatternHandle = std::unique_ptr<FcPattern, PatternCloser>;

bool copyPath(const char* source, char* path, size_t capacity) {
  size_t length = std::strlen(source);
  if (length == 0 || length >= capacity) return false;
  std::memcpy(path, source, length + 1);
  return true;
}

bool isReadableFile(const char* name) {
  struct stat info;
  return stat(name, &info) == 0 && S_ISREG(info.st_mode) && access(name, R_OK) == 0;
}

bool hasFamily(FcPattern* match, const char* family) {
  FcChar8* value = nullptr;
  for (int n = 0; FcPatternGetString(match, FC_FAMILY, n, &value) == FcResultMatch; ++n) {
    if (FcStrCmpIgnoreCase(value, reinterpret_cast<const FcChar8*>(family)) == 0) return true;
  }
  return false;
}

bool coversJapanese(FcPattern* match) {
  FcLangSet* languages = nullptr;
  if (FcPatternGetLangSet(match, FC_LANG, 0, &languages) != FcResultMatch) return false;
  return FcLangSetHasLang(languages, reinterpret_cast<const FcChar8*>("ja")) == FcLangEqual;
}

bool accepted(FcPattern* match, const Request& request) {
  switch (request.check) {
    case Check::Family:
      return hasFamily(match, request.pattern);
    case Check::Japanese:
      return coversJapanese(match);
    case Check::Anything:
      return true;
  }
  return false;
}

// The face fontconfig picks for the request, when it passes the request's check.
bool matchFace(FcConfig* config, const Request& request, char* path, size_t capacity,
               int* faceIndex) {
  PatternHandle pattern(FcNameParse(reinterpret_cast<const FcChar8*>(request.pattern)));
  if (!pattern) return false;
  FcConfigSubstitute(config, pattern.get(), FcMatchPattern);
  FcDefaultSubstitute(pattern.get());
  FcResult result = FcResultNoMatch;
  PatternHandle match(FcFontMatch(config, pattern.get(), &result));
  if (!match || !accepted(match.get(), request)) return false;
  FcChar8* file = nullptr;
  if (FcPatternGetString(match.get(), FC_FILE, 0, &file) != FcResultMatch) return false;
  int index = 0;
  if (FcPatternGetInteger(match.get(), FC_INDEX, 0, &index) != FcResultMatch) index = 0;
  if (!copyPath(reinterpret_cast<const char*>(file), path, capacity)) return false;
  *faceIndex = index;
  return true;
}

}  // namespace

bool findFontPath(char* path, size_t capacity, int* faceIndex) {
  const char* named = std::getenv("TIRNEL_FONT");
  if (named && isReadableFile(named) && copyPath(named, path, capacity)) {
    *faceIndex = 0;
    return true;
  }
  // A configuration of our own, released again, so that nothing of fontconfig stays resident.
  ConfigHandle config(FcInitLoadConfigAndFonts());
  if (!config) return false;
  for (const Request& request : kRequests) {
    if (matchFace(config.get(), request, path, capacity, faceIndex)) return true;
  }
  return false;
}
