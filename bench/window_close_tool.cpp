// Presses Alt+F4 in a window through the X server's test extension, as a person (or xdotool)
// would, and times how soon the window is gone: it prints the milliseconds from the key press
// to the window's unmapping or destruction, then the clock (CLOCK_REALTIME, in milliseconds)
// at the key press, so that the caller can time the end of the process from the same moment.
// Xlib and the test extension are opened at run time, as the engine opens Xlib.
// Usage: window_close_tool WINDOW-ID. Exit status 1 when the window did not go within 10 s.
#include <cstdio>
#include <cstdlib>
#include <ctime>

#if __has_include(<X11/Xlib.h>)

#include <X11/Xlib.h>
#include <X11/keysym.h>
#include <dlfcn.h>
#include <poll.h>

namespace {

double nowMilliseconds() {
  timespec now{};
  clock_gettime(CLOCK_REALTIME, &now);
  return now.tv_sec * 1000.0 + now.tv_nsec / 1e6;
}

using FakeKey = int (*)(Display*, unsigned int keycode, Bool press, unsigned long delay);

struct X {
  decltype(&XOpenDisplay) openDisplay;
  decltype(&XCloseDisplay) closeDisplay;
  decltype(&XSelectInput) selectInput;
  decltype(&XSetInputFocus) setInputFocus;
  decltype(&XKeysymToKeycode) keysymToKeycode;
  decltype(&XSync) sync;
  decltype(&XFlush) flush;
  decltype(&XPending) pending;
  decltype(&XNextEvent) nextEvent;
  decltype(&XConnectionNumber) connectionNumber;
  FakeKey fakeKey;
};

template <typename Function>
bool find(void* library, const char* name, Function* function) {
  *function = reinterpret_cast<Function>(dlsym(library, name));
  return *function != nullptr;
}

bool openX(X* x) {
  void* xlib = dlopen("libX11.so.6", RTLD_NOW);
  void* xtest = dlopen("libXtst.so.6", RTLD_NOW);
  return xlib && xtest && find(xlib, "XOpenDisplay", &x->openDisplay) &&
         find(xlib, "XCloseDisplay", &x->closeDisplay) &&
         find(xlib, "XSelectInput", &x->selectInput) &&
         find(xlib, "XSetInputFocus", &x->setInputFocus) &&
         find(xlib, "XKeysymToKeycode", &x->keysymToKeycode) && find(xlib, "XSync", &x->sync) &&
         find(xlib, "XFlush", &x->flush) && find(xlib, "XPending", &x->pending) &&
         find(xlib, "XNextEvent", &x->nextEvent) &&
         find(xlib, "XConnectionNumber", &x->connectionNumber) &&
         find(xtest, "XTestFakeKeyEvent", &x->fakeKey);
}

void sleepMilliseconds(long ms) {
  timespec pause = {0, ms * 1000000L};
  nanosleep(&pause, nullptr);
}

struct Keys {
  unsigned alt, f4;
};

// Alt goes down first and comes up well after F4, as a person's fingers do: the engine reads
// the modifiers as they are when it handles the F4, and keys sent all at once would find Alt
// already released. The clock is read as F4 goes down.
double pressAltF4(const X& x, Display* display, const Keys& keys) {
  x.fakeKey(display, keys.alt, True, 0);
  x.sync(display, False);
  sleepMilliseconds(30);
  double pressed = nowMilliseconds();
  x.fakeKey(display, keys.f4, True, 0);
  x.flush(display);
  return pressed;
}

void releaseAltF4(const X& x, Display* display, const Keys& keys) {
  x.fakeKey(display, keys.f4, False, 0);
  x.fakeKey(display, keys.alt, False, 0);
  x.flush(display);
}

bool goneEvent(const XEvent& event, Window window) {
  return (event.type == UnmapNotify && event.xunmap.window == window) ||
         (event.type == DestroyNotify && event.xdestroywindow.window == window);
}

// Watches the window from the moment F4 went down, releasing the keys 60 ms later, for up to
// limitMs; the clock when the window went, or 0 when it did not.
double watchWindow(const X& x, Display* display, Window window, const Keys& keys, double pressed,
                   double limitMs) {
  bool released = false;
  double goneAt = 0;
  while (!goneAt && nowMilliseconds() < pressed + limitMs) {
    while (!goneAt && x.pending(display) > 0) {
      XEvent event;
      x.nextEvent(display, &event);
      if (goneEvent(event, window)) goneAt = nowMilliseconds();
    }
    if (!released && (goneAt || nowMilliseconds() >= pressed + 60)) {
      releaseAltF4(x, display, keys);
      released = true;
    }
    pollfd connection = {x.connectionNumber(display), POLLIN, 0};
    if (!goneAt) poll(&connection, 1, 2);
  }
  if (!released) releaseAltF4(x, display, keys);
  return goneAt;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: window_close_tool WINDOW-ID\n");
    return 2;
  }
  X x{};
  if (!openX(&x)) {
    std::fprintf(stderr, "window_close_tool: no Xlib or no XTest library\n");
    return 1;
  }
  Display* display = x.openDisplay(nullptr);
  if (!display) {
    std::fprintf(stderr, "window_close_tool: cannot open the display\n");
    return 1;
  }
  auto window = static_cast<Window>(std::strtoul(argv[1], nullptr, 0));
  x.selectInput(display, window, StructureNotifyMask);
  x.setInputFocus(display, window, RevertToParent, CurrentTime);
  x.sync(display, False);
  Keys keys = {x.keysymToKeycode(display, XK_Alt_L), x.keysymToKeycode(display, XK_F4)};
  double pressed = pressAltF4(x, display, keys);
  double goneAt = watchWindow(x, display, window, keys, pressed, 10000);
  std::printf("%.1f %.1f\n", goneAt ? goneAt - pressed : -1.0, pressed);
  x.closeDisplay(display);
  return goneAt ? 0 : 1;
}

#else

int main() {
  std::fprintf(stderr, "window_close_tool: built without the X11 headers (libx11-dev)\n");
  return 1;
}

#endif
