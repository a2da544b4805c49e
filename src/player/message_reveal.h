// The message as it appears (text speed) and the mark that blinks after it once it shows
// whole (click marker): the text of a message appears at the reader's rate from the moment
// "*t" set it, and a click shows the rest. Each timed thing tells the scheduler when it next
// has work, so a reader who only watches the marker blink costs a frame per blink, not a frame
// every 5 ms.
#pragma once

#include <cstdint>

struct Comforts;
struct ScenarioTask;

struct MessageReveal {
  bool typed;               // characters appear one by one (text speed)
  bool marker;              // the click marker blinks (click marker)
  int markerPeriod;         // milliseconds of one blink
  int charactersPerSecond;  // the reader's text speed
  uint32_t shownAt;         // when the message was set
  uint32_t restedAt;        // when it showed whole, or reading resumed (auto mode counts from it)
  int revealed;             // bytes of the message showing; -1 when it shows whole
  bool wholeNext;           // the next message shows whole at once (a loaded one)
  int markerVisible;        // what the click marker shows now
};

// The record of the comforts switched on, the message showing whole.
void startMessageReveal(MessageReveal* reveal, const Comforts& on);
// A message has been set: it starts to appear, or shows whole at once when whole is true or a
// loaded message is due.
void revealMessage(MessageReveal* reveal, ScenarioTask* data, uint32_t now, bool whole);
// The whole message shows from now on.
void showWhole(MessageReveal* reveal, ScenarioTask* data, uint32_t now);
// Brings the appearing message up to the time; true while part of it is still to come.
bool revealByTime(MessageReveal* reveal, ScenarioTask* data, uint32_t now);
// The marker shows for the first half of each blink period, counted from when the message
// showed whole, and not at all while it appears or no message shows.
void blinkMarker(MessageReveal* reveal, ScenarioTask* data, uint32_t now);
void hideMarker(MessageReveal* reveal, ScenarioTask* data);
// The reader's text speed one step faster or slower; what already shows stays shown.
void changeSpeed(MessageReveal* reveal, bool faster, uint32_t now);
// The text speed the reader's steps keep within, in characters a second.
constexpr int kSlowestSpeed = 5;
constexpr int kFastestSpeed = 1000;
// The reader's text speed from now on, what already shows staying shown; a speed below 1 is
// ignored.
void setSpeed(MessageReveal* reveal, int charactersPerSecond, uint32_t now);
