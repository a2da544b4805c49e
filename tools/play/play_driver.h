// A scripted player for whole small games: it runs the engine's real start-up, main loop
// passes and shutdown in-process, with the fake clock, and injects key and mouse events
// between frames as a reader would, in the working directory's game. The replay tool plays
// through it, and so do the tests, which write their small game there first.
#pragma once

#include <SDL/SDL.h>

#include <cstdint>
#include <string>
#include <vector>

#include "play/pixels.h"

struct ScenarioTask;
struct Task;

class PlayDriver {
 public:
  PlayDriver() = default;
  PlayDriver(const PlayDriver&) = delete;
  PlayDriver& operator=(const PlayDriver&) = delete;
  ~PlayDriver();

  // Starts the engine in the working directory and runs its first passes, up to the first
  // picture shown in the window. False when start-up failed.
  bool start();
  // Runs main loop passes; each moves the fake clock on by 5 ms, as the real loop sleeps.
  void frames(int count = 1);
  // Lets time pass in steps of at most 30 ms, one main loop pass per step.
  void wait(uint32_t milliseconds);
  // A key press (down and up) with the modifiers held while it is handled, then one pass;
  // afterwards the modifiers held before are held again.
  void press(SDLKey key, int modifiers = KMOD_NONE);
  void click(int x, int y, int button = SDL_BUTTON_LEFT, int modifiers = KMOD_NONE);
  void move(int x, int y);
  // Holds modifiers (for example Shift) for the following passes; KMOD_NONE releases them.
  void hold(int modifiers);
  // Ends the game as the window's close button does in a game that asks nothing first, with
  // the full shutdown: a game that would ask (the confirm comfort) ends without the question,
  // as after a stop signal.
  void quit();
  // The window's close button as the reader presses it, and one pass: a game without the
  // confirm comfort ends, one with it asks first.
  void close();

  // The finished picture of the layer manager at (x, y).
  Rgb screenPixel(int x, int y) const;
  // What the window shows at (x, y): the picture as last presented.
  Rgb windowPixel(int x, int y) const;
  std::string caption() const;
  // The lines the message box shows for the current message, as text, laid out by the
  // engine's own layout; empty while a choice list is shown or no scenario runs.
  std::vector<std::string> messageLines() const;
  // The scenario task's data, or null when no scenario runs.
  ScenarioTask* scenario() const;
  // The scenario task's current state (its per-frame operation), or null.
  void (*scenarioState() const)(Task*);
  bool running() const { return running_; }

 private:
  void push(const SDL_Event& event);
  bool running_ = false;
};
