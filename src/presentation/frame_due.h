// When the picture next needs a frame: the scheduler's due-time source. It reads the layer
// manager's state as composeFrame would act on it, so that the main loop can sleep through
// frames in which composing would draw nothing, and wake for the next crossfade step, the next
// animation frame, or at once for a change that waits to be drawn.
#pragma once

#include <cstdint>

struct LayerManager;

// kFrameDueNow when composing now would draw something; the time of the next crossfade step
// or animation frame; kNeverTicks when the picture is settled (or there is no manager).
uint32_t layerManagerDueTime(const LayerManager* manager);
// The same for the engine's layer manager (engine slot 0).
uint32_t presentationDueTime();
