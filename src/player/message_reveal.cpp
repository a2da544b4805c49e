// A message appears by the clock: the bytes showing are those the rate allows since it was set,
// always whole characters. The speed keys change the rate as if it had always been the new one
// from a moment chosen so that nothing shown is taken back.
#include "player/message_reveal.h"

#include <cstring>

#include "core/scheduler.h"
#include "player/scenario_task.h"
#include "player/text_pacing.h"
#include "presentation/text_box.h"
#include "script/comforts.h"
#include "script/execution.h"
#include "script/script_context.h"

namespace {

void setMarker(MessageReveal* reveal, ScenarioTask* data, int visible) {
  if (!reveal->marker || reveal->markerVisible == visible) return;
  reveal->markerVisible = visible;
  setClickMarkerVisible(scenarioLayers(), data->messageBox, visible);
}

// When the character after those shown by now is due.
uint32_t nextCharacterTime(const MessageReveal* reveal, uint32_t now) {
  auto rate = static_cast<uint64_t>(reveal->charactersPerSecond);
  uint64_t shown = static_cast<uint64_t>(now - reveal->shownAt) * rate / 1000;
  return reveal->shownAt + static_cast<uint32_t>(((shown + 1) * 1000 + rate - 1) / rate);
}

}  // namespace

void startMessageReveal(MessageReveal* reveal, const Comforts& on) {
  *reveal = {};
  reveal->typed = on.textSpeed;
  reveal->marker = on.clickMarker;
  reveal->markerPeriod = on.markerPeriod;
  reveal->charactersPerSecond = on.charactersPerSecond;
  reveal->revealed = -1;
}

void revealMessage(MessageReveal* reveal, ScenarioTask* data, uint32_t now, bool whole) {
  setMarker(reveal, data, 0);
  reveal->shownAt = now;
  reveal->revealed = -1;
  reveal->restedAt = now;
  if (!reveal->typed) return;
  whole = whole || reveal->wholeNext;
  reveal->wholeNext = false;
  reveal->revealed = 0;
  if (whole) {
    showWhole(reveal, data, now);
    return;
  }
  setTextRevealed(scenarioLayers(), data->messageBox, 0);
  (void)revealByTime(reveal, data, now);
}

void showWhole(MessageReveal* reveal, ScenarioTask* data, uint32_t now) {
  if (reveal->revealed >= 0 && reveal->typed) {
    setTextRevealed(scenarioLayers(), data->messageBox, -1);
  }
  reveal->revealed = -1;
  reveal->restedAt = now;
}

bool revealByTime(MessageReveal* reveal, ScenarioTask* data, uint32_t now) {
  if (reveal->revealed < 0) return false;
  const char* text = messageText(data->script);
  int bytes = revealedBytes(text, now - reveal->shownAt, reveal->charactersPerSecond);
  if (bytes >= static_cast<int>(std::strlen(text))) {
    showWhole(reveal, data, now);
    return false;
  }
  if (bytes != reveal->revealed) {
    reveal->revealed = bytes;
    setTextRevealed(scenarioLayers(), data->messageBox, bytes);
  }
  wakeFrameAt(nextCharacterTime(reveal, now));
  return true;
}

void blinkMarker(MessageReveal* reveal, ScenarioTask* data, uint32_t now) {
  if (!reveal->marker) return;
  if (reveal->revealed >= 0 || !messageShowing(data)) {
    setMarker(reveal, data, 0);
    return;
  }
  uint32_t half = static_cast<uint32_t>(reveal->markerPeriod / 2);
  if (half == 0) half = 1;
  uint32_t phase = (now - reveal->restedAt) / half;
  setMarker(reveal, data, phase % 2 == 0 ? 1 : 0);
  wakeFrameAt(reveal->restedAt + (phase + 1) * half);
}

void hideMarker(MessageReveal* reveal, ScenarioTask* data) { setMarker(reveal, data, 0); }

// Each key a step of about a half, within kSlowestSpeed and kFastestSpeed.
void changeSpeed(MessageReveal* reveal, bool faster, uint32_t now) {
  int old = reveal->charactersPerSecond;
  int speed = faster ? old + (old + 1) / 2 : old - old / 3;
  if (speed < kSlowestSpeed) speed = kSlowestSpeed;
  if (speed > kFastestSpeed) speed = kFastestSpeed;
  setSpeed(reveal, speed, now);
}

// What shows is counted at the old speed, and the message's start moved so that the new speed
// counts the same.
void setSpeed(MessageReveal* reveal, int charactersPerSecond, uint32_t now) {
  if (charactersPerSecond < 1) return;
  int old = reveal->charactersPerSecond;
  uint64_t shown = static_cast<uint64_t>(now - reveal->shownAt) * static_cast<uint64_t>(old) / 1000;
  reveal->charactersPerSecond = charactersPerSecond;
  reveal->shownAt =
      now - static_cast<uint32_t>(shown * 1000 / static_cast<uint64_t>(charactersPerSecond));
}
