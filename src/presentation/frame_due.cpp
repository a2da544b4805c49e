// The rules follow composition step by step: a running crossfade does nothing but its steps;
// the mask leaves the picture alone until a whole new one is asked for; otherwise a pending
// redraw, the dimmed backdrop (rebuilt and shaded every frame, so its frames are not
// idempotent) and a changed layer all compose at once, and else the first animation frame
// that falls due does. Text is drawn whenever it was marked, wholly or in part, and is not hidden by a fade.
#include "presentation/frame_due.h"

#include <algorithm>

#include "core/engine_clock.h"
#include "core/engine_context.h"
#include "core/scheduler.h"
#include "presentation/image_source.h"
#include "presentation/layer_manager.h"

namespace {

constexpr int kAnimationKind = 0;  // ImageSource::kind of an animation

// When an image source shows its next frame; a still image, a paused animation and one that
// stays on its frame for good never do.
uint32_t nextFrameTime(const ImageSource* source) {
  if (!source || source->kind != kAnimationKind || source->paused) return kNeverTicks;
  return source->dueTime;
}

}  // namespace

uint32_t layerManagerDueTime(const LayerManager* manager) {
  if (!manager) return kNeverTicks;
  if (manager->transitionActive) return manager->nextStepTime;
  if ((manager->textChanged || manager->textAreaChanged) && manager->textVisible) {
    return kFrameDueNow;
  }
  if (manager->masked) return manager->redrawAll ? kFrameDueNow : kNeverTicks;
  if (manager->redrawAll || manager->dimmed) return kFrameDueNow;
  uint32_t due = kNeverTicks;
  for (const Layer* layer = manager->layerList; layer; layer = layer->next) {
    if (!layer->image) continue;
    if (layer->changed) return kFrameDueNow;
    due = std::min(due, nextFrameTime(layer->image));
  }
  return due;
}

uint32_t presentationDueTime() {
  return layerManagerDueTime(static_cast<const LayerManager*>(engineGet(EngineSlotLayerManager)));
}
