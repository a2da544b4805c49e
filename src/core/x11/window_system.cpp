// The X server behind SDL's window. SDL's X11 driver reaches Xlib only through the library it
// opens at run time, so the engine does the same (SDL_LoadObject, once, and kept open as SDL
// keeps it) rather than link Xlib itself: only the header is needed to build, and without it
// the operation does nothing. A window manager announces itself through the
// _NET_SUPPORTING_WM_CHECK property of the root window, which is what SDL looks at as well.
// The connection's descriptor is what the main loop sleeps on while nothing is due.
//
// The usable area is what EWMH window managers publish: _NET_WORKAREA on the root window, one
// rectangle per desktop, and _NET_FRAME_EXTENTS on each window they frame. A move is asked for
// with XMoveWindow; a window manager takes the position asked for as the place of a point of
// the frame that the window's gravity names (ICCCM), so the position is worked out from the
// frame's top-left corner by that gravity. Without a window manager the move is the move.
//
// When the server goes away, Xlib calls the IO error handler set with XSetIOErrorHandler and
// ends the process once it returns. The engine's handler runs what the program handed it and
// then ends the process itself.
#include "core/window_system.h"

#if __has_include(<X11/Xlib.h>) && __has_include(<X11/Xutil.h>)

#include <SDL/SDL.h>
#include <SDL/SDL_loadso.h>
#include <SDL/SDL_syswm.h>
#include <X11/Xutil.h>
#include <unistd.h>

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
  decltype(&XTranslateCoordinates) translateCoordinates;
  decltype(&XMoveWindow) moveWindow;
  decltype(&XGetWMNormalHints) getWMNormalHints;
  decltype(&XSetIOErrorHandler) setIOErrorHandler;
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
      find(x->library, "XConnectionNumber", &x->connectionNumber) &&
      find(x->library, "XTranslateCoordinates", &x->translateCoordinates) &&
      find(x->library, "XMoveWindow", &x->moveWindow) &&
      find(x->library, "XGetWMNormalHints", &x->getWMNormalHints) &&
      find(x->library, "XSetIOErrorHandler", &x->setIOErrorHandler)) {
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

// Reads up to count values of a 32-bit property of the window (CARDINAL or WINDOW, as type
// says) into values; the number read, 0 when the property is missing or of another kind.
int readProperty(const Xlib& x, Display* display, Window window, const char* name, Atom type,
                 long* values, int count) {
  Atom property = x.internAtom(display, name, True);
  if (property == None) return 0;
  Atom found = None;
  int format = 0;
  unsigned long items = 0;
  unsigned long remaining = 0;
  unsigned char* value = nullptr;
  int status = x.getWindowProperty(display, window, property, 0, count, False, type, &found,
                                   &format, &items, &remaining, &value);
  int read = 0;
  if (status == Success && found == type && format == 32 && value) {
    // Xlib hands 32-bit items over as longs.
    const long* longs = reinterpret_cast<const long*>(value);
    int available = items < static_cast<unsigned long>(count) ? static_cast<int>(items) : count;
    for (; read < available; ++read) values[read] = longs[read];
  }
  if (value) x.free(value);
  return read;
}

// True when the root window names a window manager's check window.
bool windowManagerRuns(const Xlib& x, Display* display, Window root) {
  long check = 0;
  return readProperty(x, display, root, "_NET_SUPPORTING_WM_CHECK", XA_WINDOW, &check, 1) == 1;
}

// The frame round the window as its manager gives it; none when it gives none.
void readFrame(const Xlib& x, Display* display, Window window, UsableArea* area) {
  long sides[4] = {0, 0, 0, 0};
  if (readProperty(x, display, window, "_NET_FRAME_EXTENTS", XA_CARDINAL, sides, 4) != 4) return;
  area->left = static_cast<int>(sides[0]);
  area->right = static_cast<int>(sides[1]);
  area->top = static_cast<int>(sides[2]);
  area->bottom = static_cast<int>(sides[3]);
}

// The current desktop's work area, when the manager publishes one; the area stays as it is
// otherwise.
void readWorkArea(const Xlib& x, Display* display, Window root, UsableArea* area) {
  constexpr int kDesktops = 64;
  long desktop = 0;
  (void)readProperty(x, display, root, "_NET_CURRENT_DESKTOP", XA_CARDINAL, &desktop, 1);
  if (desktop < 0 || desktop >= kDesktops) desktop = 0;
  long rects[4 * kDesktops];
  int read = readProperty(x, display, root, "_NET_WORKAREA", XA_CARDINAL, rects, 4 * kDesktops);
  if (read < 4 * (desktop + 1)) desktop = 0;
  if (read < 4 || rects[4 * desktop + 2] <= 0 || rects[4 * desktop + 3] <= 0) return;
  const long* rect = rects + 4 * desktop;
  area->x = static_cast<int>(rect[0]);
  area->y = static_cast<int>(rect[1]);
  area->width = static_cast<int>(rect[2]);
  area->height = static_cast<int>(rect[3]);
}

// How far right (and down) of the frame's top-left corner lies the point a window manager puts
// at the position asked for, for the window's gravity: a share of the frame's width beyond the
// window (0 west, 1/2 centre, all east), or the window's own corner for static gravity.
int gravityOffset(int gravity, bool across, int before, int after) {
  if (gravity == StaticGravity) return before;
  if (gravity < NorthWestGravity || gravity > SouthEastGravity) return 0;
  // The gravities run from north-west to south-east row by row, three to a row.
  int halves = across ? (gravity - NorthWestGravity) % 3 : (gravity - NorthWestGravity) / 3;
  return halves * (before + after) / 2;
}

DisplayLost displayLost = nullptr;

// Xlib's IO error handler, which must not return: Xlib would end the process itself.
int endForLostDisplay(Display*) {
  if (displayLost) displayLost();
  _exit(1);
}

}  // namespace

void catchLostDisplay(DisplayLost lost) {
  Display* display;
  Window window;
  const Xlib* x = sdlWindow(&display, &window) ? xlib() : nullptr;
  if (!x) return;
  displayLost = lost;
  x->setIOErrorHandler(endForLostDisplay);
}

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

bool windowSystemUsableArea(UsableArea* area) {
  Display* display;
  Window window;
  const Xlib* x = sdlWindow(&display, &window) ? xlib() : nullptr;
  if (!x) return false;
  Window root = x->defaultRootWindow(display);
  XWindowAttributes screen;
  if (!x->getWindowAttributes(display, root, &screen)) return false;
  *area = {0, 0, screen.width, screen.height, 0, 0, 0, 0};
  if (!windowManagerRuns(*x, display, root)) return true;
  readWorkArea(*x, display, root, area);
  readFrame(*x, display, window, area);
  return true;
}

bool framedWindowRect(int* x, int* y, int* width, int* height) {
  Display* display;
  Window window;
  const Xlib* xl = sdlWindow(&display, &window) ? xlib() : nullptr;
  if (!xl) return false;
  Window root = xl->defaultRootWindow(display);
  XWindowAttributes attributes;
  Window child;
  int left = 0;
  int top = 0;
  if (!xl->getWindowAttributes(display, window, &attributes) ||
      !xl->translateCoordinates(display, window, root, 0, 0, &left, &top, &child)) {
    return false;
  }
  UsableArea frame = {0, 0, 0, 0, 0, 0, 0, 0};
  if (windowManagerRuns(*xl, display, root)) readFrame(*xl, display, window, &frame);
  *x = left - frame.left;
  *y = top - frame.top;
  *width = attributes.width + frame.left + frame.right;
  *height = attributes.height + frame.top + frame.bottom;
  return true;
}

void moveFramedWindow(int x, int y) {
  Display* display;
  Window window;
  const Xlib* xl = sdlWindow(&display, &window) ? xlib() : nullptr;
  if (!xl) return;
  UsableArea frame = {0, 0, 0, 0, 0, 0, 0, 0};
  int gravity = NorthWestGravity;
  if (windowManagerRuns(*xl, display, xl->defaultRootWindow(display))) {
    readFrame(*xl, display, window, &frame);
    XSizeHints hints = {};
    long supplied = 0;
    if (xl->getWMNormalHints(display, window, &hints, &supplied) && (hints.flags & PWinGravity)) {
      gravity = hints.win_gravity;
    }
  }
  xl->moveWindow(display, window, x + gravityOffset(gravity, true, frame.left, frame.right),
                 y + gravityOffset(gravity, false, frame.top, frame.bottom));
  xl->sync(display, False);
}

#else

void catchLostDisplay(DisplayLost) {}

void coverScreenWithoutWindowManager() {}

int displayConnection() { return -1; }

bool windowSystemUsableArea(UsableArea*) { return false; }

bool framedWindowRect(int*, int*, int*, int*) { return false; }

void moveFramedWindow(int, int) {}

#endif
