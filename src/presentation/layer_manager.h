// The layer manager owns everything that ends up on the screen: the image layers in priority
// order, the text boxes, the font, and the four 640x480 surfaces. Once per frame it brings the
// finished picture (screenSurface) up to date, redrawing only what changed, and it runs the
// crossfade and the two whole-screen effects, dimming and the mask.
#pragma once

#include <SDL/SDL.h>
#include <SDL/SDL_ttf.h>

#include <cstdint>

#include "presentation/text_style.h"

struct EngineServices;
struct GlyphCache;
struct ImageSource;
struct PictureCache;
struct Task;
struct TextBox;

struct Layer {
  ImageSource* image;  // owned; null = empty layer
  int16_t x, y;
  uint16_t width, height;
  int updateFromPriority;  // -1 = none
  int changed;
  bool isUpdateLowerLayer;
  bool isClearUpperLayer;
  int priority;  // 0..254; the sentinels hold -1 and 255
  Layer* updateFromLayer;
  Layer* previous;
  Layer* next;
};

struct EngineServices;
struct LayerManager;
using TransitionStep = void (*)(LayerManager* manager);

struct LayerManager {
  int redrawAll;
  int textVisible;
  int textChanged;
  int dimmed;
  int masked;
  TextBox* textBoxList;  // newest first
  Layer* layerList;      // the bottom sentinel; ascending priority up to the top sentinel
  SDL_Surface* transitionSurface;
  SDL_Surface* screenSurface;
  SDL_Surface* layerSurface;
  SDL_Surface* shadeSurface;
  int transitionActive;
  int transitionSteps;
  int transitionStep;
  uint32_t nextStepTime;
  int stepInterval;
  TransitionStep stepOperation;
  TTF_Font* font;
  char* lineBuffer;
  int lineBufferCapacity;
  GlyphCache* glyphCache;  // owned; made with the first text box, null: the font library alone
  TextStyle textStyle;     // how the text boxes render lines; all zero: plain, as ever
  // A change of the text confined to one part of the screen (markTextAreaChanged): the boxes
  // are drawn again inside textArea alone, unless the whole text is marked as well.
  int textAreaChanged;
  SDL_Rect textArea;
  // What screenSurface gained since the window was last given it (takeChangedArea).
  int screenChange;  // ScreenChange
  SDL_Rect changedArea;
  // The pictures decoded in this frame, shared by the layers and animation frames that name
  // them; emptied when the frame is composed. Owned; null when memory was short.
  PictureCache* pictureCache;
};

enum ScreenChange { ScreenUnchanged = 0, ScreenAreaChanged = 1, ScreenWholeChanged = 2 };

constexpr int kScreenWidth = 640;
constexpr int kScreenHeight = 480;

// Needs the video mode to be set (the surfaces are converted to the display format).
// The engine context's services as far as pictures and text need them: the game's archives
// and the layer manager, with no audio to stop and no library to start. For what draws without
// playing: tests of pictures and text, benchmarks.
const EngineServices* pictureServices();
LayerManager* createLayerManager();
void destroyLayerManager(LayerManager* manager);  // null is ignored
SDL_Surface* screenSurface(LayerManager* manager);
// 0 when screenSurface received new content that must be presented, 1 when nothing changed.
int composeFrame(LayerManager* manager);

// The rule by which text is redrawn, shared by the text boxes and the manager. A box whose
// lines, shade, visibility or highlight change marks the text: the next composition draws the
// boxes again over the picture as it is. A box that moves or changes size asks for the whole
// picture, since its old area must be repainted from the layers. Every redraw of the layers
// marks the text as well, because drawing the layers wipes what the boxes showed.
void markTextChanged(LayerManager* manager);
void markWholePicture(LayerManager* manager);
// A change of the text that touches only the pixels of area (screen coordinates): the next
// composition draws the boxes again with their drawing confined to it, which gives those
// pixels exactly what drawing them all would, and the window is given that part alone. Areas
// marked before the composition add up; an empty area marks nothing.
void markTextAreaChanged(LayerManager* manager, const SDL_Rect& area);
// What the window needs of screenSurface since the last call: true with the area when only
// that part changed, false when it must be given the whole picture (also when nothing is
// known to have changed, as for an expose the window system sends). Forgets the change, so
// the main loop calls it once for each expose it handles.
bool takeChangedArea(LayerManager* manager, SDL_Rect* area);
// What every frame ends with, the tail task's operation from the second frame on: brings the
// picture of the engine's layer manager up to date and, when it changed, asks the main loop
// with an expose event to show it.
void presentFrame(Task* tail);
// The tail task's first frame only installs presentFrame: nothing has been drawn yet.
void startPresenting(Task* tail);
Layer* createLayer(LayerManager* manager, bool isUpdateLowerLayer, bool isClearUpperLayer,
                   int16_t x, int16_t y, uint16_t width, uint16_t height, int priority);
int setUpdateFromPriority(LayerManager* manager, Layer* layer, int priority);
// 1 when an image was set, 0 when nothing could be loaded (the layer is then empty).
int setLayerImage(LayerManager* manager, Layer* layer, const char* name);
void setDimmed(LayerManager* manager, int on);
void setMask(LayerManager* manager, int on);
// Kind 0 is the crossfade; 1 started, 0 refused.
int startTransition(LayerManager* manager, int kind);
int isTransitionActive(LayerManager* manager);
