// The layer manager composes the screen in two stages. The layers are drawn in priority order
// into layerSurface, and only from the lowest layer that needs it: each frame the manager
// walks the list once to find where the redraw must start (a changed layer, or an animation
// whose next frame is due), so that an unchanged frame draws nothing at all. The text boxes
// are then drawn over a copy of that picture in screenSurface, so text can change without
// redrawing a single layer.
//
// A crossfade composes the new picture into transitionSurface first, with the text hidden and
// every animation paused, then blends it over screenSurface in ten steps; the steps are due at
// fixed times counted from the start, so a late frame runs the missed steps one per call.
//
// The layers load their pictures through the manager's picture cache, so that layers and
// animation frames that name one picture in a frame decode it once. Composing ends the frame
// and empties the cache: from then on each picture lives only as long as a layer shows it.
#include "presentation/layer_manager.h"

#include <algorithm>
#include <climits>
#include <cstdio>
#include <iterator>

#include "core/engine_alloc.h"
#include "core/engine_clock.h"
#include "core/engine_context.h"
#include "core/library_faults.h"
#include "core/scheduler.h"
#include "core/startup_log.h"
#include "presentation/font_path.h"
#include "presentation/glyph_cache.h"
#include "presentation/image_source.h"
#include "presentation/picture_cache.h"
#include "presentation/text_box.h"
#include "resources/archive.h"
#include "resources/game_archive.h"

namespace {

constexpr int kBottomPriority = -1;
constexpr int kTopPriority = 255;  // also the first priority a real layer cannot have
constexpr int kCrossfadeSteps = 10;
constexpr int kCrossfadeInterval = 90;
constexpr Uint8 kDimAlpha = 100;
constexpr size_t kFontPathCapacity = 4096;

// A black surface of the given size converted to the display's format, as the manager's
// surfaces have always been made.
SDL_Surface* convertedBlack(int width, int height) {
  SDL_Surface* plain =
      libraryCallFails() ? nullptr : SDL_CreateRGBSurface(0, width, height, 16, 0, 0, 0, 0);
  if (!plain) return nullptr;
  SDL_Surface* converted = libraryCallFails() ? nullptr : SDL_DisplayFormat(plain);
  SDL_FreeSurface(plain);
  return converted;
}

// The display's black as that conversion leaves it: SDL sets the unused byte of a 32-bit pixel
// as well, so a surface that is merely zeroed shows the same colour in other bytes. Not known
// where one pixel value cannot stand for it (a palette, three bytes a pixel).
struct DisplayBlack {
  bool known;
  Uint32 pixel;
};

// False when even one pixel cannot be converted (no video mode, no memory).
bool learnDisplayBlack(DisplayBlack* black) {
  black->known = false;
  const SDL_Surface* display = SDL_GetVideoSurface();
  if (!display) return false;
  const SDL_PixelFormat* format = display->format;
  if (format->palette || (format->BytesPerPixel != 2 && format->BytesPerPixel != 4)) return true;
  SDL_Surface* pixel = convertedBlack(1, 1);
  if (!pixel) return false;
  black->pixel = format->BytesPerPixel == 4 ? *static_cast<const Uint32*>(pixel->pixels)
                                            : *static_cast<const Uint16*>(pixel->pixels);
  black->known = true;
  SDL_FreeSurface(pixel);
  return true;
}

// A 640x480 surface in the display's format, all black. It is made in that format at once and
// filled with the display's black, which gives the converted surface byte for byte in less
// time than converting a whole screen (1.5 against 2.1 ms a surface, measured under Xvfb).
SDL_Surface* makeScreenSizedSurface(const DisplayBlack& black) {
  if (!black.known) return convertedBlack(kScreenWidth, kScreenHeight);
  const SDL_PixelFormat* format = SDL_GetVideoSurface()->format;
  SDL_Surface* surface =
      libraryCallFails()
          ? nullptr
          : SDL_CreateRGBSurface(0, kScreenWidth, kScreenHeight, format->BitsPerPixel,
                                 format->Rmask, format->Gmask, format->Bmask, format->Amask);
  if (surface) SDL_FillRect(surface, nullptr, black.pixel);
  return surface;
}

Layer* makeSentinel(int priority) {
  Layer* layer = static_cast<Layer*>(engineCalloc(1, sizeof(Layer)));
  if (layer) {
    layer->priority = priority;
    layer->updateFromPriority = -1;
  }
  return layer;
}

bool makeLayerList(LayerManager* manager) {
  Layer* bottom = makeSentinel(kBottomPriority);
  Layer* top = makeSentinel(kTopPriority);
  if (!bottom || !top) {
    engineFree(bottom);
    engineFree(top);
    return false;
  }
  bottom->next = top;
  top->previous = bottom;
  manager->layerList = bottom;
  return true;
}

bool makeSurfaces(LayerManager* manager) {
  DisplayBlack black;
  if (!learnDisplayBlack(&black)) return false;
  manager->layerSurface = makeScreenSizedSurface(black);
  if (!manager->layerSurface) return false;
  manager->transitionSurface = makeScreenSizedSurface(black);
  if (!manager->transitionSurface) return false;
  manager->screenSurface = makeScreenSizedSurface(black);
  if (!manager->screenSurface) return false;
  manager->shadeSurface = makeScreenSizedSurface(black);
  return manager->shadeSurface != nullptr;
}

// Opens the face at 20 points. Without one the text stays hidden, which is the one start-up
// fault the program survives; when the start-up log is on, it says which face failed and why.
void openFont(LayerManager* manager) {
  char path[kFontPathCapacity];
  int faceIndex = 0;
  if (!findFontPath(path, sizeof path, &faceIndex)) {
    logStartupFailure("no font for the text, which stays hidden",
                      "TIRNEL_FONT names no readable file and fontconfig finds no serif face");
    return;
  }
  manager->font = TTF_OpenFontIndex(path, kTextFontSize, faceIndex);
  if (manager->font) {
    TTF_SetFontStyle(manager->font, TTF_STYLE_NORMAL);
    return;
  }
  if (!startupLogOn()) return;
  char step[kFontPathCapacity + 64];
  std::snprintf(step, sizeof step, "cannot open the font %s, so the text stays hidden", path);
  logStartupFailure(step, TTF_GetError());
}

void freeSurface(SDL_Surface*& surface) {
  if (surface) SDL_FreeSurface(surface);
  surface = nullptr;
}

// Every layer after the first entry (the bottom sentinel), up to the top sentinel.
template <typename Visit>
void forEachRealLayer(LayerManager* manager, Visit visit) {
  for (Layer* layer = manager->layerList->next; layer && layer->next; layer = layer->next) {
    visit(layer);
  }
}

// Where each priority's layers end in the list, for the manager last given a layer, so that a
// new layer finds its place and a link its target in at most one step per priority instead of
// one per layer (creating 100,000 layers by walking the list took minutes). It is made again
// from the list when another manager asks, and forgotten when its manager is destroyed.
struct PriorityIndex {
  const LayerManager* manager;  // whose layers; null: nobody's
  Layer* last[kTopPriority];    // the last layer of each priority 0..254, or null
};
PriorityIndex priorityIndex;

PriorityIndex& indexOf(LayerManager* manager) {
  if (priorityIndex.manager != manager) {
    std::fill(std::begin(priorityIndex.last), std::end(priorityIndex.last), nullptr);
    priorityIndex.manager = manager;
    forEachRealLayer(manager, [](Layer* layer) { priorityIndex.last[layer->priority] = layer; });
  }
  return priorityIndex;
}

// The last entry whose priority is at most the given one: the bottom sentinel when none is.
Layer* lastAtMost(LayerManager* manager, const PriorityIndex& index, int priority) {
  for (int p = std::min(priority, kTopPriority - 1); p >= 0; --p) {
    if (index.last[p]) return index.last[p];
  }
  return manager->layerList;
}

// The first entry from the bottom whose priority is at least the given one (not negative):
// what a layer with that updateFromPriority is linked to; null above the top sentinel.
Layer* firstAtLeast(LayerManager* manager, int priority) {
  if (priority > kTopPriority) return nullptr;
  return lastAtMost(manager, indexOf(manager), priority - 1)->next;
}

// A new layer changes a link only when it is the first of its priority: then every layer that
// looks up from a priority above the one below it and up to its own finds it first. That
// happens once per priority, so these walks cost at most 255 per manager.
void linkToNewLayer(LayerManager* manager, Layer* added, int belowPriority) {
  for (Layer* layer = manager->layerList; layer; layer = layer->next) {
    int from = layer->updateFromPriority;
    if (from > belowPriority && from <= added->priority) layer->updateFromLayer = added;
  }
}

// What giving a layer an image does to the others: a clearing layer empties every layer above
// it, and either flag rebuilds the whole picture.
void applyImageChange(LayerManager* manager, Layer* layer) {
  if (layer->isClearUpperLayer) {
    for (Layer* above = layer->next; above; above = above->next) {
      if (!above->image) continue;
      destroyImageSource(above->image);
      above->image = nullptr;
    }
    manager->redrawAll = 1;
  }
  if (layer->isUpdateLowerLayer) manager->redrawAll = 1;
}

bool rebuildsAll(const Layer* layer) {
  return layer->isUpdateLowerLayer || updatesLowerLayer(layer->image);
}

// The first layer of this frame's redraw, or null when nothing needs drawing. Advances the
// animations of unchanged layers from the bottom up to the first one that shows a new frame.
Layer* redrawStart(LayerManager* manager) {
  Layer* bottom = manager->layerList;
  if (manager->redrawAll || manager->dimmed) return bottom;
  Layer* start = nullptr;
  for (Layer* layer = bottom->next; layer; layer = layer->next) {
    if (!layer->image) continue;
    if (layer->changed) {
      if (rebuildsAll(layer)) return bottom;
      if (!start) start = layer;
      Layer* from = layer->updateFromLayer;
      if (from && from->priority < start->priority) start = from;
      continue;
    }
    if (advanceImageSource(layer->image) == 0) {
      if (rebuildsAll(layer)) return bottom;
      return start ? start : layer;
    }
  }
  return start;
}

void drawLayer(LayerManager* manager, const Layer* layer) {
  SDL_Surface* surface = imageSurface(layer->image);
  if (!surface) return;
  // A document may give any int as the frame offset, so the position is summed wide.
  long long dx = static_cast<long long>(layer->x) + frameOffsetX(layer->image);
  long long dy = static_cast<long long>(layer->y) + frameOffsetY(layer->image);
  if (dx + surface->w <= 0 || dx > kScreenWidth || dy + surface->h <= 0 || dy > kScreenHeight) {
    return;
  }
  if (dx < SHRT_MIN || dy < SHRT_MIN) return;
  SDL_Rect from = {0, 0, layer->width, layer->height};
  SDL_Rect to = {static_cast<Sint16>(dx), static_cast<Sint16>(dy), 0, 0};
  SDL_UpperBlit(surface, &from, manager->layerSurface, &to);
}

void redrawFrom(LayerManager* manager, Layer* start) {
  for (Layer* layer = start; layer; layer = layer->next) {
    layer->changed = 0;
    if (layer->image) drawLayer(manager, layer);
  }
  if (manager->dimmed) {
    SDL_SetAlpha(manager->shadeSurface, SDL_SRCALPHA, kDimAlpha);
    SDL_BlitSurface(manager->shadeSurface, nullptr, manager->layerSurface, nullptr);
  }
}

// Blanks the layer picture with the opaque shade and copies it onto the target.
void blankLayerPicture(LayerManager* manager, SDL_Surface* target) {
  SDL_SetAlpha(manager->shadeSurface, 0, SDL_ALPHA_OPAQUE);
  SDL_BlitSurface(manager->shadeSurface, nullptr, manager->layerSurface, nullptr);
  SDL_BlitSurface(manager->layerSurface, nullptr, target, nullptr);
}

// Brings the layer picture up to date. True when the target received it.
bool composeLayers(LayerManager* manager, SDL_Surface* target) {
  if (manager->masked) {
    // The screen picture keeps the black with the text drawn over it, so that a window
    // expose shows what the reader saw. It is blanked again only when something asks for a
    // whole new picture; the request is consumed, since switching the mask off asks anew.
    bool toScreen = target == manager->screenSurface;
    if (toScreen && !manager->redrawAll) return false;
    blankLayerPicture(manager, target);
    if (toScreen) {
      manager->redrawAll = 0;
      manager->textChanged = 1;
    }
    return true;
  }
  if (manager->redrawAll) blankLayerPicture(manager, target);
  Layer* start = redrawStart(manager);
  if (!start) return false;
  redrawFrom(manager, start);
  SDL_BlitSurface(manager->layerSurface, nullptr, target, nullptr);
  manager->redrawAll = 0;
  manager->textChanged = 1;
  return true;
}

void pauseAll(LayerManager* manager) {
  forEachRealLayer(manager, [](Layer* layer) {
    if (layer->image) pauseImageSource(layer->image);
  });
}

void resumeAll(LayerManager* manager) {
  forEachRealLayer(manager, [](Layer* layer) {
    if (layer->image) resumeImageSource(layer->image);
  });
}

// Each step blends the remaining distance by 1 / (steps left), so the ten steps move the
// picture in ten nearly equal parts.
void crossfadeStep(LayerManager* manager) {
  int left = manager->transitionSteps - manager->transitionStep;
  SDL_SetAlpha(manager->transitionSurface, SDL_SRCALPHA, static_cast<Uint8>(255 / left));
  SDL_BlitSurface(manager->transitionSurface, nullptr, manager->screenSurface, nullptr);
}

void finishTransition(LayerManager* manager) {
  manager->redrawAll = 1;
  SDL_SetAlpha(manager->transitionSurface, 0, SDL_ALPHA_OPAQUE);
  SDL_BlitSurface(manager->screenSurface, nullptr, manager->transitionSurface, nullptr);
  manager->transitionActive = 0;
  manager->textVisible = 1;
  resumeAll(manager);
}

int stepTransition(LayerManager* manager) {
  if (engineTicks() < manager->nextStepTime) return 1;
  manager->stepOperation(manager);
  manager->transitionStep += 1;
  manager->nextStepTime += static_cast<uint32_t>(manager->stepInterval);
  if (manager->transitionStep >= manager->transitionSteps) finishTransition(manager);
  return 0;
}

// Grows into the smallest rectangle that holds both.
void uniteRects(SDL_Rect* into, const SDL_Rect& other) {
  int left = std::min<int>(into->x, other.x), top = std::min<int>(into->y, other.y);
  int right = std::max(into->x + into->w, other.x + other.w);
  int bottom = std::max(into->y + into->h, other.y + other.h);
  *into = {static_cast<Sint16>(left), static_cast<Sint16>(top), static_cast<Uint16>(right - left),
           static_cast<Uint16>(bottom - top)};
}

// Adds to what the screen picture gained since the window last took it; null: all of it.
void noteScreenChange(LayerManager* manager, const SDL_Rect* area) {
  if (!area) {
    manager->screenChange = ScreenWholeChanged;
  } else if (manager->screenChange == ScreenUnchanged) {
    manager->screenChange = ScreenAreaChanged;
    manager->changedArea = *area;
  } else if (manager->screenChange == ScreenAreaChanged) {
    uniteRects(&manager->changedArea, *area);
  }
}

// Draws the boxes again with their drawing confined to the marked area. False when the area
// lies outside the screen, so that nothing was drawn.
bool drawTextArea(LayerManager* manager, SDL_Surface* target) {
  manager->textAreaChanged = 0;
  SDL_Rect area = manager->textArea;
  if (!SDL_SetClipRect(target, &area)) {
    SDL_SetClipRect(target, nullptr);
    return false;
  }
  SDL_Rect drawn = target->clip_rect;
  drawTextBoxes(manager, target);
  SDL_SetClipRect(target, nullptr);
  noteScreenChange(manager, &drawn);
  return true;
}

int compose(LayerManager* manager, SDL_Surface* target) {
  if (manager->transitionActive) {
    int result = stepTransition(manager);
    if (result == 0) noteScreenChange(manager, nullptr);
    return result;
  }
  composeLayers(manager, target);
  if (!manager->textVisible) return 1;
  if (manager->textChanged) {
    drawTextBoxes(manager, target);
    noteScreenChange(manager, nullptr);
    return 0;
  }
  if (manager->textAreaChanged) return drawTextArea(manager, target) ? 0 : 1;
  return 1;
}

}  // namespace

LayerManager* createLayerManager() {
  LayerManager* manager = static_cast<LayerManager*>(engineCalloc(1, sizeof(LayerManager)));
  if (!manager) return nullptr;
  manager->textVisible = 1;
  if (!makeLayerList(manager) || !makeSurfaces(manager)) {
    destroyLayerManager(manager);
    return nullptr;
  }
  // Without the cache every picture is decoded where it is named, as it is without sharing.
  manager->pictureCache = createPictureCache(kPictureCacheBudget);
  openFont(manager);
  return manager;
}

void destroyLayerManager(LayerManager* manager) {
  if (!manager) return;
  if (priorityIndex.manager == manager) priorityIndex.manager = nullptr;
  Layer* layer = manager->layerList;
  while (layer) {
    Layer* next = layer->next;
    destroyImageSource(layer->image);
    engineFree(layer);
    layer = next;
  }
  TextBox* box = manager->textBoxList;
  while (box) {
    TextBox* next = box->next;
    destroyTextBox(box);
    box = next;
  }
  freeSurface(manager->layerSurface);
  freeSurface(manager->transitionSurface);
  freeSurface(manager->screenSurface);
  freeSurface(manager->shadeSurface);
  // Once the font library has shut down its faces are gone with it.
  if (manager->font && TTF_WasInit()) TTF_CloseFont(manager->font);
  engineFree(manager->lineBuffer);
  destroyGlyphCache(manager->glyphCache);
  destroyPictureCache(manager->pictureCache);
  engineFree(manager);
}

SDL_Surface* screenSurface(LayerManager* manager) {
  return manager ? manager->screenSurface : nullptr;
}

int composeFrame(LayerManager* manager) {
  if (!manager) return 1;
  int result = compose(manager, manager->screenSurface);
  emptyPictureCache(manager->pictureCache);
  return result;
}

void markTextChanged(LayerManager* manager) { manager->textChanged = 1; }

void markWholePicture(LayerManager* manager) { manager->redrawAll = 1; }

void markTextAreaChanged(LayerManager* manager, const SDL_Rect& area) {
  if (!manager || area.w == 0 || area.h == 0) return;
  if (manager->textAreaChanged) {
    uniteRects(&manager->textArea, area);
  } else {
    manager->textArea = area;
    manager->textAreaChanged = 1;
  }
}

bool takeChangedArea(LayerManager* manager, SDL_Rect* area) {
  if (!manager) return false;
  bool partial = manager->screenChange == ScreenAreaChanged;
  if (partial && area) *area = manager->changedArea;
  manager->screenChange = ScreenUnchanged;
  return partial;
}

void presentFrame(Task*) {
  auto* manager = static_cast<LayerManager*>(engineGet(EngineSlotLayerManager));
  if (!manager || composeFrame(manager) != 0) return;
  SDL_Event expose = {};
  expose.type = SDL_VIDEOEXPOSE;
  // Without its expose the change waits for the next one, which may be the window system's
  // and must then show everything.
  if (SDL_PushEvent(&expose) != 0) manager->screenChange = ScreenWholeChanged;
}

void startPresenting(Task* tail) { setTaskFrame(tail, presentFrame); }

Layer* createLayer(LayerManager* manager, bool isUpdateLowerLayer, bool isClearUpperLayer,
                   int16_t x, int16_t y, uint16_t width, uint16_t height, int priority) {
  if (!manager || priority < 0 || priority >= kTopPriority) return nullptr;
  Layer* layer = static_cast<Layer*>(engineCalloc(1, sizeof(Layer)));
  if (!layer) return nullptr;
  layer->x = x;
  layer->y = y;
  layer->width = width;
  layer->height = height;
  layer->updateFromPriority = -1;
  layer->changed = 1;
  layer->isUpdateLowerLayer = isUpdateLowerLayer;
  layer->isClearUpperLayer = isClearUpperLayer;
  layer->priority = priority;
  manager->redrawAll = 1;
  // Behind every layer of the same priority, so the newer one lies on top.
  PriorityIndex& index = indexOf(manager);
  Layer* below = lastAtMost(manager, index, priority);
  layer->previous = below;
  layer->next = below->next;
  below->next->previous = layer;
  below->next = layer;
  index.last[priority] = layer;
  if (below->priority < priority) linkToNewLayer(manager, layer, below->priority);
  applyImageChange(manager, layer);
  return layer;
}

int setUpdateFromPriority(LayerManager* manager, Layer* layer, int priority) {
  if (!manager || !layer) return 0;
  // Only this layer's link depends on its updateFromPriority; the others stay as they are.
  layer->updateFromPriority = priority;
  layer->updateFromLayer = priority < 0 ? nullptr : firstAtLeast(manager, priority);
  manager->redrawAll = 1;
  return 1;
}

int setLayerImage(LayerManager* manager, Layer* layer, const char* name) {
  if (!manager || !layer) return 0;
  destroyImageSource(layer->image);
  layer->image = nullptr;
  layer->image = loadImageSourceCached(manager->pictureCache, name ? name : "");
  applyImageChange(manager, layer);
  if (!layer->image) {
    manager->redrawAll = 1;
    return 0;
  }
  layer->changed = 1;
  return 1;
}

void setDimmed(LayerManager* manager, int on) {
  if (!manager) return;
  manager->redrawAll = 1;
  manager->dimmed = on;
}

void setMask(LayerManager* manager, int on) {
  if (!manager) return;
  manager->redrawAll = 1;
  manager->masked = on;
}

int startTransition(LayerManager* manager, int kind) {
  if (!manager || kind != 0) return 0;
  manager->transitionSteps = kCrossfadeSteps;
  manager->stepInterval = kCrossfadeInterval;
  manager->stepOperation = crossfadeStep;
  manager->textVisible = 0;
  // The fade always leads to the current layer picture: when nothing was pending, nothing was
  // drawn into transitionSurface, which still holds an older picture.
  if (!composeLayers(manager, manager->transitionSurface)) {
    SDL_BlitSurface(manager->layerSurface, nullptr, manager->transitionSurface, nullptr);
  }
  pauseAll(manager);
  manager->transitionActive = 1;
  manager->transitionStep = 0;
  manager->nextStepTime = engineTicks() + kCrossfadeInterval;
  return 1;
}

int isTransitionActive(LayerManager* manager) { return manager ? manager->transitionActive : 0; }

namespace {

const EngineServices kPictureServices = {
    kGameArchives,
    kGameArchiveCount,
    openGameArchive,
    archiveDestroy,
    createLayerManager,
    destroyLayerManager,
    screenSurface,
    [] {},
    takeChangedArea,
    nullptr,
    nullptr,
    nullptr,
};

}  // namespace

const EngineServices* pictureServices() { return &kPictureServices; }
