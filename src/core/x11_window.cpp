// The X server behind SDL's window. SDL's X11 driver reaches Xlib only through the library it
// opens at run time, so the engine does the same (SDL_LoadObject, once, and kept open as SDL
// keeps it) rather than link Xlib itself: only the header is needed to build, and without it
// the operation does nothing. A window manager announces itself through the
// _NET_SUPPORTING_WM_CHECK property of the root window, which is what SDL looks at as well.
// The connection's descriptor is what the main loop sleeps on while nothing is due.
#include "core/x11_window.h"

#if __has_include(<X11/Xlib.h>)

#include <SDL/SDL.h>
#include <SDL/SDL_loadso.h>
#include <SDL/SDL_syswm.h>

namespace {

// The few Xlib calls this needs, found in the library SDL has already loaded.
struct Xlib {
  void* library;
  decltype(&XInternAtom) internAtom;
  decltype(&XGetWindowProperty) getWindowProperty;
  decltype(&XFree) free;
  decltype(&XDefaultRootWindow) defaultRootWindow;
  decltype(&XGetWindowAttributes) getWindowAttributes;
  decltype(&XMoveResizeWindow) moveResizeWindow;
  decltype(&XRaiseWindow) raiseWindow;
  decltype(&XSync) sync;
  decltype(&XConnectionNumber) connectionNumber;
};

template <typename Function>
bool find(void* library, const char* name, Function* function) {
  *function = reinterpret_cast<Function>(SDL_LoadFunction(library, name));
  return *function != nullptr;
}

bool openXlib(Xlib* x) {
  x->library = SDL_LoadObject("libX11.so.6");
  if (!x->library) return false;
  if (find(x->library, "XInternAtom", &x->internAtom) &&
      find(x->library, "XGetWindowProperty", &x->getWindowProperty) &&
      find(x->library, "XFree", &x->free) &&
      find(x->library, "XDefaultRootWindow", &x->defaultRootWindow) &&
      find(x->library, "XGetWindowAttributes", &x->getWindowAttributes) &&
      find(x->library, "XMoveResizeWindow", &x->moveResizeWindow) &&
      find(x->library, "XRaiseWindow", &x->raiseWindow) && find(x->library, "XSync", &x->sync) &&
      find(x->library, "XConnectionNumber", &x->connectionNumber)) {
    return true;
  }
  SDL_UnloadObject(x->library);
  return false;
}

// Xlib, opened at the first call; null when it cannot be.
const Xlib* xlib() {
  static Xlib x;
  static int state = 0;  // 0 not tried yet, 1 open, -1 not available
  if (state == 0) state = openXlib(&x) ? 1 : -1;
  return state == 1 ? &x : nullptr;
}

// The X display and window SDL draws into, if it draws into one.
bool sdlWindow(Display** display, Window* window) {
  SDL_SysWMinfo info;
  SDL_VERSION(&info.version);
  if (SDL_GetWMInfo(&info) <= 0 || info.subsystem != SDL_SYSWM_X11) return false;
  *display = info.info.x11.display;
  *window = info.info.x11.window;
  return *display && *window;
}

// True when the root window names a window manager's check window.
bool windowManagerRuns(const Xlib& x, Display* display, Window root) {
  Atom check = x.internAtom(display, "_NET_SUPPORTING_WM_CHECK", True);
  if (check == None) return false;
  Atom type = None;
  int format = 0;
  unsigned long count = 0;
  unsigned long remaining = 0;
  unsigned char* value = nullptr;
  int status = x.getWindowProperty(display, root, check, 0, 1, False, XA_WINDOW, &type, &format,
                                   &count, &remaining, &value);
  bool named = status == Success && type == XA_WINDOW && count == 1;
  if (value) x.free(value);
  return named;
}

}  // namespace

void coverScreenWithoutWindowManager() {
  Display* display;
  Window window;
  if (!sdlWindow(&display, &window)) return;
  const Xlib* x = xlib();
  if (!x) return;
  Window root = x->defaultRootWindow(display);
  XWindowAttributes screen;
  if (windowManagerRuns(*x, display, root) || !x->getWindowAttributes(display, root, &screen)) {
    return;
  }
  x->moveResizeWindow(display, window, 0, 0, static_cast<unsigned>(screen.width),
                      static_cast<unsigned>(screen.height));
  x->raiseWindow(display, window);
  // The picture shown next must find the window at its new size.
  x->sync(display, False);
}

int displayConnection() {
  Display* display;
  Window window;
  if (!sdlWindow(&display, &window)) return -1;
  const Xlib* x = xlib();
  return x ? x->connectionNumber(display) : -1;
}

#else

void coverScreenWithoutWindowManager() {}

int displayConnection() { return -1; }

#endif
