// How sdl12-compat presents the window under X, unless the user chose otherwise: SDL's
// software renderer on a plain X framebuffer. SDL's own default, the OpenGL renderer, and even
// the software renderer's check whether OpenGL is fast both load an OpenGL driver; where that
// driver is itself software (llvmpipe) it costs about 70 MB and a thread per core, for a
// window that shows 640x480 and changes only when the story moves on. The scaled full-screen
// picture is the same either way (see the README for the figures).
#include "core/rendering_path.h"

#include <cstdlib>

void chooseRenderingPath() {
  setenv("SDL_RENDER_DRIVER", "software", 0);
  setenv("SDL_FRAMEBUFFER_ACCELERATION", "0", 0);
}
