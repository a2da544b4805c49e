// Font discovery through fontconfig. Fontconfig always answers a match with some face, so an
// answer is taken only when it is what was asked for: the family itself for "MS Mincho" (its
// nearest match is often a face without a single Japanese glyph), a language set holding
// Japanese for the serif request. Plain "serif" is the last resort, for machines without any
// Japanese face; such a face still draws Latin text.
#include "presentation/font_path.h"

#include <fontconfig/fontconfig.h>
#include <pthread.h>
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

bool namedFile(char* path, size_t capacity, int* faceIndex) {
  const char* named = std::getenv("TIRNEL_FONT");
  if (!named || !isReadableFile(named) || !copyPath(named, path, capacity)) return false;
  *faceIndex = 0;
  return true;
}

bool searchFontconfig(char* path, size_t capacity, int* faceIndex) {
  // A configuration of our own, released again, so that nothing of fontconfig stays resident.
  // Being its own, it is also safe on another thread.
  ConfigHandle config(FcInitLoadConfigAndFonts());
  if (!config) return false;
  for (const Request& request : kRequests) {
    if (matchFace(config.get(), request, path, capacity, faceIndex)) return true;
  }
  return false;
}

// The search started ahead and its answer, shared between its thread and findFontPath under
// the lock. The thread is detached: it ends by itself once the answer is in.
enum class Ahead { None, Running, Answered };
constexpr size_t kAheadPathCapacity = 4096;
struct AheadSearch {
  pthread_mutex_t lock;
  pthread_cond_t answered;
  Ahead state;
  bool found;
  int faceIndex;
  char path[kAheadPathCapacity];
};
AheadSearch ahead = {PTHREAD_MUTEX_INITIALIZER, PTHREAD_COND_INITIALIZER, Ahead::None, false, 0, {}};

void* searchAhead(void*) {
  char path[kAheadPathCapacity];
  int faceIndex = 0;
  bool found = searchFontconfig(path, sizeof path, &faceIndex);
  pthread_mutex_lock(&ahead.lock);
  ahead.found = found;
  if (found) std::memcpy(ahead.path, path, sizeof path);
  ahead.faceIndex = faceIndex;
  ahead.state = Ahead::Answered;
  pthread_cond_signal(&ahead.answered);
  pthread_mutex_unlock(&ahead.lock);
  return nullptr;
}

// Waits for the search started ahead and takes its answer; false when none was started.
bool takeAheadAnswer(char* path, size_t capacity, int* faceIndex, bool* found) {
  pthread_mutex_lock(&ahead.lock);
  if (ahead.state == Ahead::None) {
    pthread_mutex_unlock(&ahead.lock);
    return false;
  }
  while (ahead.state == Ahead::Running) pthread_cond_wait(&ahead.answered, &ahead.lock);
  *found = ahead.found && copyPath(ahead.path, path, capacity);
  if (*found) *faceIndex = ahead.faceIndex;
  ahead.state = Ahead::None;
  pthread_mutex_unlock(&ahead.lock);
  return true;
}

}  // namespace

bool findFontPath(char* path, size_t capacity, int* faceIndex) {
  if (namedFile(path, capacity, faceIndex)) return true;
  bool found = false;
  if (takeAheadAnswer(path, capacity, faceIndex, &found)) return found;
  return searchFontconfig(path, capacity, faceIndex);
}

void startFontSearch() {
  char named[kAheadPathCapacity];
  int faceIndex = 0;
  if (namedFile(named, sizeof named, &faceIndex)) return;
  pthread_mutex_lock(&ahead.lock);
  if (ahead.state == Ahead::None) {
    pthread_attr_t attributes;
    pthread_t thread;
    if (pthread_attr_init(&attributes) == 0) {
      if (pthread_attr_setdetachstate(&attributes, PTHREAD_CREATE_DETACHED) == 0 &&
          pthread_create(&thread, &attributes, searchAhead, nullptr) == 0) {
        ahead.state = Ahead::Running;
      }
      pthread_attr_destroy(&attributes);
    }
  }
  pthread_mutex_unlock(&ahead.lock);
}
