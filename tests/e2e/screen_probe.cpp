// Looks at the screen for the end-to-end tests, straight through the X server.
//
//   screen_probe window ID
// prints where the window's inside is on the screen, "X Y WIDTH HEIGHT". (xdotool counts a
// window manager's frame into the position, so it cannot say where the picture is.)
//
//   screen_probe wait SINCE LIMIT WINDOW X Y R G B [X Y R G B ...]
// waits until pixels of the window's inside (WINDOW 0: the screen's) show the colours asked
// for (each channel within 8) and prints how long that took. The points are read from the
// screen, wherever the window is at that moment, so a window manager that places the window
// a little later changes nothing. A screenshot with ImageMagick's import costs 100-170 ms
// under Xvfb, too slow to tell whether a picture appears within 200 ms; this reads the few
// pixels it needs every 5 ms. SINCE is the starting time in ms since the epoch (0: now),
// LIMIT the ms after SINCE to give up. Exit status 0 and the ms since SINCE when all pixels
// matched; 1 and the colours last seen when LIMIT passed.
//
// Exit status 2 on bad arguments or when the display cannot be opened.
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <vector>

namespace {

struct Probe {
  int x, y;
  int want[3];
  int seen[3];
};

long long nowMs() {
  timespec now;
  clock_gettime(CLOCK_REALTIME, &now);
  return static_cast<long long>(now.tv_sec) * 1000 + now.tv_nsec / 1000000;
}

// The channel of a pixel value selected by a visual's mask, scaled to 0-255.
int channel(unsigned long pixel, unsigned long mask) {
  if (!mask) return 0;
  int shift = 0;
  while (!((mask >> shift) & 1)) ++shift;
  unsigned long top = mask >> shift;
  return static_cast<int>(((pixel & mask) >> shift) * 255 / top);
}

// Reads every probe's pixel, at (dx, dy) from where the screen has it; true when all are within
// 8 of their colour.
bool readAll(Display* display, Window root, Visual* visual, int dx, int dy,
             std::vector<Probe>& probes) {
  int width = DisplayWidth(display, DefaultScreen(display));
  int height = DisplayHeight(display, DefaultScreen(display));
  bool all = true;
  for (Probe& p : probes) {
    int x = p.x + dx;
    int y = p.y + dy;
    // A point off the screen (a window on its way) has no colour yet.
    if (x < 0 || y < 0 || x >= width || y >= height) {
      all = false;
      continue;
    }
    XImage* image = XGetImage(display, root, x, y, 1, 1, AllPlanes, ZPixmap);
    if (!image) return false;
    unsigned long pixel = XGetPixel(image, 0, 0);
    XDestroyImage(image);
    p.seen[0] = channel(pixel, visual->red_mask);
    p.seen[1] = channel(pixel, visual->green_mask);
    p.seen[2] = channel(pixel, visual->blue_mask);
    for (int c = 0; c < 3; ++c) {
      int d = p.seen[c] - p.want[c];
      if (d < -8 || d > 8) all = false;
    }
  }
  return all;
}

// Where the top-left pixel of the window's inside is on the screen.
void origin(Display* display, Window window, int* x, int* y) {
  *x = 0;
  *y = 0;
  Window child;
  if (window) {
    XTranslateCoordinates(display, window, DefaultRootWindow(display), 0, 0, x, y, &child);
  }
}

int printWindow(Display* display, Window window) {
  XWindowAttributes attributes;
  if (!XGetWindowAttributes(display, window, &attributes)) return 1;
  int x, y;
  origin(display, window, &x, &y);
  std::printf("%d %d %d %d\n", x, y, attributes.width, attributes.height);
  return 0;
}

int waitForPixels(Display* display, int argc, char** argv) {
  long long since = std::atoll(argv[0]);
  if (since == 0) since = nowMs();
  long long limit = std::atoll(argv[1]);
  Window window = std::strtoul(argv[2], nullptr, 0);
  std::vector<Probe> probes;
  for (int i = 3; i + 4 < argc; i += 5) {
    probes.push_back({std::atoi(argv[i]),
                      std::atoi(argv[i + 1]),
                      {std::atoi(argv[i + 2]), std::atoi(argv[i + 3]), std::atoi(argv[i + 4])},
                      {0, 0, 0}});
  }
  Window root = DefaultRootWindow(display);
  Visual* visual = DefaultVisual(display, DefaultScreen(display));
  while (true) {
    // The time is taken before the pixels are read, so a match counts from when it was seen.
    long long at = nowMs();
    int dx, dy;
    origin(display, window, &dx, &dy);
    if (readAll(display, root, visual, dx, dy, probes)) {
      std::printf("%lld\n", at - since);
      return 0;
    }
    if (at - since > limit) break;
    timespec pause = {0, 5 * 1000000};
    nanosleep(&pause, nullptr);
  }
  for (const Probe& p : probes) {
    std::printf("(%d,%d) %d %d %d; ", p.x, p.y, p.seen[0], p.seen[1], p.seen[2]);
  }
  std::printf("\n");
  return 1;
}

}  // namespace

int main(int argc, char** argv) {
  bool window = argc == 3 && std::strcmp(argv[1], "window") == 0;
  bool wait = argc >= 10 && (argc - 5) % 5 == 0 && std::strcmp(argv[1], "wait") == 0;
  if (!window && !wait) {
    std::fprintf(stderr,
                 "usage: screen_probe window ID\n"
                 "       screen_probe wait SINCE LIMIT WINDOW X Y R G B [X Y R G B ...]\n");
    return 2;
  }
  Display* display = XOpenDisplay(nullptr);
  if (!display) {
    std::fprintf(stderr, "screen_probe: cannot open the display\n");
    return 2;
  }
  int status = window ? printWindow(display, std::strtoul(argv[2], nullptr, 0))
                      : waitForPixels(display, argc - 2, argv + 2);
  XCloseDisplay(display);
  return status;
}
