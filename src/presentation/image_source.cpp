// Image sources. A still image is one converted surface. An animation is a small random state
// machine read from an ImageTransition document: every frame names its picture, its offset,
// weighted waiting times and weighted successors. All pictures are loaded and converted when
// the document is read, so that a frame change costs a pointer swap. Due times count from the
// previous due time, never from the moment the layer manager asked, so the rhythm of an
// animation does not drift with the frame rate; pausing moves the due time by the time spent
// paused.
//
// Memory is bounded by ImageBounds, whatever a file claims. A picture's size is read from its
// header before SDL_image allocates anything, so a small file that claims a huge picture costs
// nothing. Frames that name the same picture share one surface (SDL's reference count keeps it
// until the last frame lets go), so an animation pays once for each distinct picture; a frame
// whose picture would take the animation past its bound shows nothing, as a frame whose
// picture is missing does.
//
// Given the layer manager's picture cache, a load takes a picture decoded earlier in the same
// frame from it instead of decoding it again, and leaves each picture it decodes there: the
// layers and animation frames that show one picture then share its surface. Nothing a layer
// does changes a surface (colour keys and the display's format are set when it is decoded,
// pausing is the source's own), so sharing shows exactly what separate copies would.
//
// Beyond the bounds of one picture and one animation, every picture held decoded counts
// against the one budget of decoded pictures and sounds (core/media_budget.h), charged once
// when it is converted and refunded when its last holder releases it (releasePicture). A
// picture that would pass the budget is refused like one that is too large, before it is
// decoded when its header tells its size, and the log of findings names it; the cache first
// lets go of what it alone keeps alive, since only the frame's later loads would gain by it.
//
// A command block may set a layer a thousand times, and only what the last entries leave can
// be seen. foreseeImageSource tells what a load would come to without decoding, so that the
// block can pass over the others and still leave the engine as they would have left it.
#include "presentation/image_source.h"

#include <SDL/SDL_image.h>

#include <algorithm>
#include <climits>
#include <cstdio>
#include <cstring>
#include <memory>

#include "core/array_growth.h"
#include "core/diagnostics.h"
#include "core/engine_alloc.h"
#include "core/engine_clock.h"
#include "core/engine_context.h"
#include "core/engine_random.h"
#include "core/library_faults.h"
#include "core/media_budget.h"
#include "core/number_text.h"
#include "presentation/image_header.h"
#include "presentation/picture_cache.h"
#include "resources/media_stream.h"
#include "resources/xml_query.h"
#include "script/containers.h"

namespace {

constexpr int kStillImage = 1;
constexpr int kAnimation = 0;
constexpr int kFirstCapacity = 2;

// Distinct picture names of one animation are few; the chains stay short at this many buckets.
constexpr int kPictureBuckets = 64;

ImageBounds bounds = kDefaultImageBounds;
long decodedPictures = 0;

Archive* imageArchive() { return static_cast<Archive*>(engineGet(EngineSlotImageArchive)); }

long long pictureBytes(uint32_t width, uint32_t height) {
  return static_cast<long long>(width) * static_cast<long long>(height) * 4;
}

bool fits(uint32_t width, uint32_t height, long long allowance) {
  return width <= bounds.maxSide && height <= bounds.maxSide &&
         pictureBytes(width, height) <= allowance;
}

// A reference to the picture of that name held by the cache, or null when it holds none or
// the picture is beyond the side bound or beyond allowance bytes.
SDL_Surface* cachedPictureWithin(PictureCache* cache, const char* name, long long allowance) {
  SDL_Surface* cached = takeCachedPicture(cache, name);
  if (!cached) return nullptr;
  if (cached->w >= 0 && cached->h >= 0 &&
      fits(static_cast<uint32_t>(cached->w), static_cast<uint32_t>(cached->h), allowance)) {
    return cached;
  }
  releasePicture(cached);
  return nullptr;
}

long long mebibytes(long long bytes) { return (bytes + (1LL << 20) - 1) >> 20; }

void reportBudgetPassed(const char* name, long long bytes) {
  char message[400];
  std::snprintf(message, sizeof message,
                "image \"%.200s\" in ga is not decoded: its %lld MiB would pass the %lld MiB "
                "budget of decoded pictures and sounds (%lld MiB left)",
                name, mebibytes(bytes), mebibytes(mediaBudget()), mediaBytesLeft() >> 20);
  logDiagnostic(DiagMediaBudget, nullptr, 0, 0, message);
}

// Whether a picture of that many bytes fits the budget of decoded media, once the cache has
// let go of what only it holds when it does not fit otherwise. Logs a picture that does not.
bool budgetAllows(PictureCache* cache, const char* name, long long bytes) {
  if (mediaWouldFit(bytes)) return true;
  emptyPictureCache(cache);
  if (mediaWouldFit(bytes)) return true;
  reportBudgetPassed(name, bytes);
  return false;
}

// Charges a picture just converted to the budget; false when it does not fit (or memory for
// its record is short), and the caller frees it.
bool chargePicture(PictureCache* cache, const char* name, SDL_Surface* picture) {
  long long bytes = static_cast<long long>(picture->pitch) * picture->h;
  if (!budgetAllows(cache, name, bytes)) return false;
  return chargeMedia(picture, bytes);
}

// The picture of that name in the display's format, or null when it cannot be loaded or its
// size is beyond the side bound or beyond allowance bytes. Taken from the cache when it holds
// the picture, and left there when it is decoded.
SDL_Surface* loadPictureWithin(PictureCache* cache, const char* name, long long allowance) {
  Archive* archive = imageArchive();
  if (!archive || !name) return nullptr;
  if (holdsPicture(cache, name)) return cachedPictureWithin(cache, name, allowance);
  SDL_RWops* stream = openArchiveStream(archive, name);
  if (!stream) return nullptr;
  uint32_t width = 0, height = 0;
  bool sized = readImageHeader(stream, &width, &height) == ImageHeaderRead;
  if ((sized && !fits(width, height, allowance)) || !imageStructureSound(stream, bounds.maxSide) ||
      (sized && !budgetAllows(cache, name, pictureBytes(width, height)))) {
    SDL_RWclose(stream);
    SDL_FreeRW(stream);
    return nullptr;
  }
  // SDL_image closes the stream (which closes the entry) but leaves the object to us.
  SDL_Surface* picture = IMG_Load_RW(stream, 1);
  SDL_FreeRW(stream);
  if (!picture) return nullptr;
  ++decodedPictures;
  if (picture->w < 0 || picture->h < 0 ||
      !fits(static_cast<uint32_t>(picture->w), static_cast<uint32_t>(picture->h), allowance)) {
    SDL_FreeSurface(picture);
    return nullptr;
  }
  SDL_Surface* converted = libraryCallFails() ? nullptr : SDL_DisplayFormat(picture);
  SDL_FreeSurface(picture);
  if (!converted) return nullptr;
  if (!chargePicture(cache, name, converted)) {
    SDL_FreeSurface(converted);
    return nullptr;
  }
  (void)keepCachedPicture(cache, name, converted);
  return converted;
}

// The pictures an animation has loaded so far, by name, each holding a reference of its own
// (null for a name that could not be loaded), and what is left of the animation's bound.
struct FramePictures {
  Dictionary* names;  // null when memory was short: every frame then loads its own
  long long left;
  PictureCache* cache;  // the frame's pictures shared with the layers; may be null
  bool decode;          // false: the frames are read without their pictures
};

// A reference to the picture of that name: the one loaded for an earlier frame, or a new one
// when the bound leaves room for it. Null when there is none.
SDL_Surface* framePicture(FramePictures& pictures, const char* name) {
  if (!pictures.decode) return nullptr;
  DictionaryEntry* known = pictures.names ? dictionaryFind(pictures.names, name, true) : nullptr;
  if (known) {
    auto* shared = static_cast<SDL_Surface*>(entryPointer(known));
    if (shared) ++shared->refcount;
    return shared;
  }
  SDL_Surface* picture =
      loadPictureWithin(pictures.cache, name, std::min(bounds.stillBytes, pictures.left));
  if (picture) {
    pictures.left -=
        pictureBytes(static_cast<uint32_t>(picture->w), static_cast<uint32_t>(picture->h));
  }
  DictionaryEntry* entry = pictures.names ? dictionaryFind(pictures.names, name, false) : nullptr;
  if (entry) {
    setEntryPointer(entry, picture);
    if (picture) ++picture->refcount;
  }
  return picture;
}

// Lets go of the references the table holds; pictures no frame took are freed.
void releasePictures(FramePictures& pictures) {
  if (!pictures.names) return;
  for (int i = 0; i < pictures.names->entryCount; ++i) {
    auto* picture = static_cast<SDL_Surface*>(entryPointer(&pictures.names->entries[i]));
    releasePicture(picture);
  }
  destroyDictionary(pictures.names);
  pictures.names = nullptr;
}

// Numbers are read the way atol reads one: leading white space, an optional sign, decimal
// digits up to the first other character; no digits and no text at all give 0. Offsets and
// rates are held to int range. A waiting time keeps up to 2^40 either way and is then cut to
// 32 bits, so a negative or overlong one wraps as the long that atol gives would.
constexpr NumberRule kIntRule = {NumberPrefix, NumberClamp, INT_MIN, INT_MAX};
constexpr NumberRule kWaitRule = {NumberPrefix, NumberClamp, -(1LL << 40), 1LL << 40};

long long readNumber(const char* text, const NumberRule& rule) {
  long long value = 0;
  if (readDecimal(text, text ? std::strlen(text) : 0, rule, &value) != NumberRead) return 0;
  return value;
}

int readInt(const char* text) { return static_cast<int>(readNumber(text, kIntRule)); }

// Copies an id, cut to 31 bytes.
void copyId(char (&id)[32], const char* text) {
  size_t length = std::strlen(text);
  if (length > sizeof id - 1) length = sizeof id - 1;
  std::memcpy(id, text, length);
  id[length] = '\0';
}

// Grows an entry array when it is full: room for 2 first, then twice as much. False when the
// array cannot grow.
template <typename Entry>
bool makeRoom(Entry*& entries, int& capacity, int count) {
  return growArrayOf(&entries, &capacity, count + 1, kFirstCapacity);
}

// The weighted choice: the index of the chosen entry, or -1 when there are none. The rates are
// summed wide, so no number of entries overflows.
template <typename Entry>
int chooseEntry(const Entry* entries, int count) {
  unsigned long long total = 0;
  for (int i = 0; i < count; ++i) total += static_cast<unsigned long long>(entries[i].rate);
  if (total == 0) return -1;
  unsigned long long r = static_cast<unsigned long long>(engineRandom());
  unsigned long long t = r / (static_cast<unsigned long long>(kEngineRandomMax) / total + 1);
  unsigned long long sum = 0;
  for (int i = 0; i < count; ++i) {
    sum += static_cast<unsigned long long>(entries[i].rate);
    if (sum > t) return i;
  }
  return count - 1;
}

const ImageFrame& currentFrame(const ImageSource* source) {
  return source->frames[source->currentFrame];
}

// Draws the current frame's waiting time and moves the due time on by it; a frame without
// waits stays for good.
void scheduleFrame(ImageSource* source) {
  const ImageFrame& frame = currentFrame(source);
  int chosen = chooseEntry(frame.waitEntries, frame.waitCount);
  if (chosen < 0) {
    source->dueTime = kNeverTicks;
    return;
  }
  source->dueTime += frame.waitEntries[chosen].wait;
}

void freeFrame(ImageFrame& frame) {
  releasePicture(frame.surface);
  engineFree(frame.nextEntries);
  engineFree(frame.waitEntries);
}

// Frees what the source holds, but not the record.
void releaseSource(ImageSource* source) {
  if (source->kind == kStillImage) {
    releasePicture(source->surface);
  } else {
    for (int i = 0; i < source->frameCount; ++i) freeFrame(source->frames[i]);
    engineFree(source->frames);
  }
}

bool isElement(xmlNodePtr node, const char* name) {
  return node->type == XML_ELEMENT_NODE &&
         std::strcmp(reinterpret_cast<const char*>(node->name), name) == 0;
}

// The weight of a "wait" or "next" element: its "rate" attribute, 1 without one.
int readRate(xmlNodePtr node) {
  const char* rate = nodeAttribute(node, "rate");
  return rate ? readInt(rate) : 1;
}

void readImage(ImageFrame& frame, xmlNodePtr node, FramePictures& pictures) {
  // With several images the last one counts; the earlier ones are let go.
  releasePicture(frame.surface);
  const char* name = nodeText(node);
  frame.surface = name ? framePicture(pictures, name) : nullptr;
  frame.offsetX = readInt(nodeAttribute(node, "x"));
  frame.offsetY = readInt(nodeAttribute(node, "y"));
}

void readWait(ImageFrame& frame, xmlNodePtr node) {
  const char* text = nodeText(node);
  if (!text) return;
  int rate = readRate(node);
  if (rate <= 0) return;
  if (!makeRoom(frame.waitEntries, frame.waitCapacity, frame.waitCount)) return;
  WaitEntry& entry = frame.waitEntries[frame.waitCount++];
  entry.rate = rate;
  entry.wait = static_cast<uint32_t>(readNumber(text, kWaitRule));
}

void readNext(ImageFrame& frame, xmlNodePtr node) {
  const char* text = nodeText(node);
  if (!text) return;
  int rate = readRate(node);
  if (rate <= 0) return;
  if (!makeRoom(frame.nextEntries, frame.nextCapacity, frame.nextCount)) return;
  NextEntry& entry = frame.nextEntries[frame.nextCount++];
  entry.rate = rate;
  copyId(entry.id, text);
}

// Reads one "Frame" element into the slot. False, with nothing held, when it has no "id".
bool readFrame(ImageFrame& frame, xmlNodePtr node, FramePictures& pictures) {
  const char* id = nodeAttribute(node, "id");
  if (!id) return false;
  frame = ImageFrame{};
  copyId(frame.id, id);
  for (xmlNodePtr child = node->children; child; child = child->next) {
    if (isElement(child, "image")) {
      readImage(frame, child, pictures);
    } else if (isElement(child, "wait")) {
      readWait(frame, child);
    } else if (isElement(child, "next")) {
      readNext(frame, child);
    }
  }
  return true;
}

void readUpdateLowerLayer(ImageSource* source, XmlQuery* query) {
  if (xmlQuerySelect(query, "/ImageTransition/UpdateLowerLayer/text()") != 0) return;
  if (xmlQueryCount(query) < 1) return;
  xmlNodePtr text = xmlQueryItem(query, 0);
  if (!text || !text->content) return;
  const char* content = reinterpret_cast<const char*>(text->content);
  if (std::strcmp(content, "true") == 0) source->updatesLowerLayer = 1;
  if (std::strcmp(content, "false") == 0) source->updatesLowerLayer = 0;
}

// Collects the frames of the document, with their pictures when decode is set. False when it
// holds no valid frame.
bool readDocument(ImageSource* source, XmlQuery* query, PictureCache* cache, bool decode) {
  readUpdateLowerLayer(source, query);
  if (xmlQuerySelect(query, "/ImageTransition/Frame") != 0) return false;
  int count = xmlQueryCount(query);
  FramePictures pictures = {decode ? createDictionary(kPictureBuckets, kFirstCapacity) : nullptr,
                            bounds.animationBytes, cache, decode};
  for (int i = 0; i < count; ++i) {
    xmlNodePtr node = xmlQueryItem(query, i);
    if (!node || !node->children) continue;
    if (!makeRoom(source->frames, source->frameCapacity, source->frameCount)) break;
    if (readFrame(source->frames[source->frameCount], node, pictures)) ++source->frameCount;
  }
  releasePictures(pictures);
  if (source->frameCount == 0) return false;
  source->currentFrame = 0;
  source->surface = source->frames[0].surface;
  return true;
}

struct QueryCloser {
  void operator()(XmlQuery* query) const { xmlQueryClose(query); }
};

// An animation document holds a few short elements for each of its frames: 1 MiB is some ten
// thousand frames, more than the pictures of any one animation would fit in memory.
constexpr long kAnimationDocumentCap = 1L << 20;

// Reads the animation of that name into the source, which then holds what frames were made.
// False when the entry holds no animation.
bool readAnimation(ImageSource* source, Archive* archive, const char* name, PictureCache* cache,
                   bool decode) {
  std::unique_ptr<XmlQuery, QueryCloser> query(
      xmlQueryOpenEntryWithin(archive, name, kAnimationDocumentCap));
  if (!query) return false;
  source->kind = kAnimation;
  source->updatesLowerLayer = 0;
  source->paused = 0;
  return readDocument(source, query.get(), cache, decode);
}

// The animation of that name, or null.
ImageSource* loadAnimation(ImageSource* source, Archive* archive, const char* name,
                           PictureCache* cache) {
  if (!readAnimation(source, archive, name, cache, true)) {
    destroyImageSource(source);
    return nullptr;
  }
  source->dueTime = engineTicks();
  scheduleFrame(source);
  return source;
}

// What the header of an entry tells without decoding it.
enum class HeaderVerdict {
  Missing,  // no such entry
  Unknown,  // no header of a picture the bounds can judge
  Refused,  // a picture that is never decoded: too large, or of a structure the decoder fails
  Fits,     // a picture within the bounds
};

HeaderVerdict readVerdict(Archive* archive, const char* name) {
  SDL_RWops* stream = openArchiveStream(archive, name);
  if (!stream) return HeaderVerdict::Missing;
  uint32_t width = 0, height = 0;
  bool read = readImageHeader(stream, &width, &height) == ImageHeaderRead;
  bool refused = (read && !fits(width, height, bounds.stillBytes)) ||
                 !imageStructureSound(stream, bounds.maxSide);
  SDL_RWclose(stream);
  SDL_FreeRW(stream);
  if (refused) return HeaderVerdict::Refused;
  return read ? HeaderVerdict::Fits : HeaderVerdict::Unknown;
}

// What an entry without a picture header comes to: a picture of another format (decoded, as a
// load would, and left in the cache), an animation (read without its pictures), or nothing.
ImageSourceOutlook foreseeUnknown(PictureCache* cache, Archive* archive, const char* name) {
  SDL_Surface* picture = loadPictureWithin(cache, name, bounds.stillBytes);
  if (picture) {
    releasePicture(picture);
    return ImageSourceOutlook{1, 0};
  }
  ImageSource shape = {};
  ImageSourceOutlook outlook = {0, 0};
  if (readAnimation(&shape, archive, name, cache, false) && shape.frameCount > 0) {
    // Loading schedules the first frame, which draws its waiting time when it has any.
    outlook = ImageSourceOutlook{1, shape.frames[0].waitCount > 0 ? 1 : 0};
  }
  releaseSource(&shape);
  return outlook;
}

}  // namespace

SDL_Surface* loadImage(const char* name) {
  return loadPictureWithin(nullptr, name, bounds.stillBytes);
}

ImageSource* loadImageSource(const char* name) { return loadImageSourceCached(nullptr, name); }

ImageSource* loadImageSourceCached(PictureCache* cache, const char* name) {
  if (!name) return nullptr;
  ImageSource* source = static_cast<ImageSource*>(engineCalloc(1, sizeof(ImageSource)));
  if (!source) return nullptr;
  Archive* archive = imageArchive();
  if (!archive) {
    engineFree(source);
    return nullptr;
  }
  SDL_Surface* still = loadPictureWithin(cache, name, bounds.stillBytes);
  if (still) {
    source->kind = kStillImage;
    source->surface = still;
    source->updatesLowerLayer = 0;
    source->paused = 0;
    return source;
  }
  return loadAnimation(source, archive, name, cache);
}

ImageSourceOutlook foreseeImageSource(PictureCache* cache, const char* name) {
  Archive* archive = imageArchive();
  if (!archive || !name) return ImageSourceOutlook{0, 0};
  if (holdsPicture(cache, name)) {
    SDL_Surface* cached = cachedPictureWithin(cache, name, bounds.stillBytes);
    if (cached) {
      releasePicture(cached);
      return ImageSourceOutlook{1, 0};
    }
    return ImageSourceOutlook{0, 0};
  }
  switch (readVerdict(archive, name)) {
    case HeaderVerdict::Fits:
      return ImageSourceOutlook{1, 0};
    case HeaderVerdict::Unknown:
      return foreseeUnknown(cache, archive, name);
    default:
      return ImageSourceOutlook{0, 0};
  }
}

void passOverImageSource(const ImageSourceOutlook& outlook) {
  for (int i = 0; i < outlook.randomDraws; ++i) (void)engineRandom();
}

void destroyImageSource(ImageSource* source) {
  if (!source) return;
  releaseSource(source);
  engineFree(source);
}

int advanceImageSource(ImageSource* source) {
  if (!source || source->paused || source->kind == kStillImage) return 1;
  if (engineTicks() < source->dueTime) return 1;
  const ImageFrame& frame = currentFrame(source);
  int chosen = chooseEntry(frame.nextEntries, frame.nextCount);
  if (chosen < 0) {
    source->dueTime = kNeverTicks;
    return 1;
  }
  const char* id = frame.nextEntries[chosen].id;
  for (int i = 0; i < source->frameCount; ++i) {
    if (std::strcmp(source->frames[i].id, id) != 0) continue;
    source->currentFrame = i;
    source->surface = source->frames[i].surface;
    break;
  }
  scheduleFrame(source);
  return 0;
}

int pauseImageSource(ImageSource* source) {
  if (!source || source->paused) return 1;
  source->pausedAt = engineTicks();
  source->paused = 1;
  return 0;
}

int resumeImageSource(ImageSource* source) {
  if (!source || !source->paused) return 1;
  source->paused = 0;
  if (source->kind != kStillImage && source->dueTime != kNeverTicks) {
    source->dueTime += engineTicks() - source->pausedAt;
  }
  return 0;
}

SDL_Surface* imageSurface(const ImageSource* source) { return source ? source->surface : nullptr; }

int frameOffsetX(const ImageSource* source) {
  if (!source || source->kind == kStillImage) return 0;
  return currentFrame(source).offsetX;
}

int frameOffsetY(const ImageSource* source) {
  if (!source || source->kind == kStillImage) return 0;
  return currentFrame(source).offsetY;
}

int updatesLowerLayer(const ImageSource* source) { return source ? source->updatesLowerLayer : 0; }

void setImageBounds(const ImageBounds* replacement) {
  bounds = replacement ? *replacement : kDefaultImageBounds;
}

long decodedPictureCount() { return decodedPictures; }
