// Says where a window is on the screen as a person sees it, frame and all, for the end-to-end
// tests:
//
//   window_frame ID
// prints "X Y WIDTH HEIGHT SCREEN_WIDTH SCREEN_HEIGHT": the rectangle of the window's top-level
// ancestor (the frame a reparenting window manager put round it, or the window itself without
// one), border included, and the size of the screen. It asks the X server's window tree, not
// the properties a window manager publishes, so that it checks the engine rather than repeats
// the engine's own reading of them.
//
// Exit status 1 when the window is not there, 2 on bad arguments or when the display cannot be
// opened.
#include <X11/Xlib.h>

#include <cstdio>
#include <cstdlib>

namespace {

// The ancestor of the window that is a child of the root window; the window itself when it is
// one. None when the window is gone.
Window topLevel(Display* display, Window window) {
  Window root = DefaultRootWindow(display);
  while (true) {
    Window parent = None;
    Window top = None;
    Window* children = nullptr;
    unsigned count = 0;
    if (!XQueryTree(display, window, &top, &parent, &children, &count)) return None;
    if (children) XFree(children);
    if (parent == root || parent == None) return window;
    window = parent;
  }
}

int printFrame(Display* display, Window window) {
  Window frame = topLevel(display, window);
  XWindowAttributes attributes;
  if (frame == None || !XGetWindowAttributes(display, frame, &attributes)) return 1;
  int border = attributes.border_width;
  int screen = DefaultScreen(display);
  std::printf("%d %d %d %d %d %d\n", attributes.x, attributes.y, attributes.width + 2 * border,
              attributes.height + 2 * border, DisplayWidth(display, screen),
              DisplayHeight(display, screen));
  return 0;
}

int ignoreErrors(Display*, XErrorEvent*) { return 0; }

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: window_frame ID\n");
    return 2;
  }
  Display* display = XOpenDisplay(nullptr);
  if (!display) {
    std::fprintf(stderr, "window_frame: cannot open the display\n");
    return 2;
  }
  // A window that went away between two looks is reported by the status, not by Xlib's abort.
  XSetErrorHandler(ignoreErrors);
  int status = printFrame(display, std::strtoul(argv[1], nullptr, 0));
  XCloseDisplay(display);
  return status;
}
