// The screen is a table of lines, each a value with its range and step; a change sets the value
// where it acts (the text's pace, auto mode, the mixer, core's requests for the window) and
// writes every value to Preferences.xml. The window itself changes in the main loop between
// frames, so the screen shows what the reader asked for, which the window shows a frame later.
#include "player/preferences_screen.h"

#include <algorithm>
#include <cstdio>

#include "core/engine_clock.h"
#include "core/input.h"
#include "core/main_loop.h"
#include "core/scheduler.h"
#include "core/window_scale.h"
#include "persistence/preferences_file.h"
#include "player/audio.h"
#include "player/comfort_keys.h"
#include "player/list_cursor.h"
#include "player/message_reveal.h"
#include "player/scale_choice.h"
#include "player/scenario_task.h"
#include "player/skip_auto.h"
#include "player/system_menu.h"
#include "presentation/text_box.h"
#include "script/comforts.h"

namespace {

enum PreferenceLine {
  LineTextSpeed = 0,
  LineAutoPause,
  LineMusic,
  LineSound,
  LineFullScreen,
  LineScale,
  kPreferenceLines,
};

constexpr int kPauseStep = 500;  // milliseconds
constexpr int kLongestPause = 60000;
constexpr int kVolumeStep = 10;  // percent
constexpr int kLoudest = 100;

int mixerVolume(int percent) { return percent * kFullVolume / kLoudest; }

int valueOf(const PreferencesScreen* screen, int line) {
  switch (line) {
    case LineTextSpeed:
      return screen->pace->charactersPerSecond;
    case LineAutoPause:
      return screen->readOn->autoPause;
    case LineMusic:
      return screen->musicVolume;
    case LineSound:
      return screen->soundVolume;
    case LineFullScreen:
      return screen->fullScreen;
    default:
      return requestedWindowScale();
  }
}

int lowest(int line) {
  switch (line) {
    case LineTextSpeed:
      return kSlowestSpeed;
    case LineScale:
      return 1;
    default:
      return 0;
  }
}

int highest(int line) {
  switch (line) {
    case LineTextSpeed:
      return kFastestSpeed;
    case LineAutoPause:
      return kLongestPause;
    case LineMusic:
    case LineSound:
      return kLoudest;
    case LineFullScreen:
      return 1;
    default:
      return largestFittingWindowScale();
  }
}

// One step up (direction 1) or down (-1), kept within the line's range; a value that came from
// outside it (the game's own setting) is only ever brought nearer.
int stepped(int line, int value, int direction) {
  int next = value + direction;
  if (line == LineTextSpeed) next = direction > 0 ? value + (value + 1) / 2 : value - value / 3;
  if (line == LineAutoPause) next = value + direction * kPauseStep;
  if (line == LineMusic || line == LineSound) next = value + direction * kVolumeStep;
  return std::clamp(next, std::min(lowest(line), value), std::max(highest(line), value));
}

PreferenceValues currentValues(const PreferencesScreen* screen) {
  PreferenceValues values = noPreferences();
  for (int line = 0; line < kPreferenceLines; ++line) {
    int value = valueOf(screen, line);
    switch (line) {
      case LineTextSpeed:
        values.textSpeed = value;
        break;
      case LineAutoPause:
        values.autoPause = value;
        break;
      case LineMusic:
        values.musicVolume = value;
        break;
      case LineSound:
        values.soundVolume = value;
        break;
      case LineFullScreen:
        values.fullScreen = value;
        break;
      default:
        values.scale = value;
        break;
    }
  }
  return values;
}

// Sets the line's value where it acts.
void apply(PreferencesScreen* screen, int line, int value) {
  switch (line) {
    case LineTextSpeed:
      setSpeed(screen->pace, value, engineTicks());
      break;
    case LineAutoPause:
      screen->readOn->autoPause = value;
      break;
    case LineMusic:
      screen->musicVolume = value;
      setMusicVolume(mixerVolume(value));
      break;
    case LineSound:
      screen->soundVolume = value;
      setSoundVolume(mixerVolume(value));
      break;
    case LineFullScreen:
      screen->fullScreen = value;
      requestFullScreen(value != 0);
      break;
    default:
      chooseWindowScale(value);
      break;
  }
}

const char* labelOf(const PreferenceTexts* texts, int line) {
  const char* labels[kPreferenceLines] = {texts->textSpeed, texts->autoPause,  texts->music,
                                          texts->sound,     texts->fullScreen, texts->scale};
  return labels[line];
}

void describe(const PreferencesScreen* screen, int line, char* out, size_t size) {
  const char* label = labelOf(screen->texts, line);
  int value = valueOf(screen, line);
  switch (line) {
    case LineAutoPause:
      std::snprintf(out, size, "%s   < %d.%d s >", label, value / 1000, value % 1000 / 100);
      break;
    case LineMusic:
    case LineSound:
      std::snprintf(out, size, "%s   < %d%% >", label, value);
      break;
    case LineFullScreen:
      std::snprintf(out, size, "%s   < %s >", label,
                    value ? screen->texts->on : screen->texts->off);
      break;
    case LineScale:
      std::snprintf(out, size, "%s   < %dx >", label, value);
      break;
    default:
      std::snprintf(out, size, "%s   < %d >", label, value);
      break;
  }
}

void draw(const PreferencesScreen* screen, Task* task) {
  ScenarioTask* data = scenarioData(task);
  LayerManager* manager = scenarioLayers();
  if (!manager) return;
  clearTextBox(manager, data->menuBox);
  char line[200];
  for (int index = 0; index < kPreferenceLines; ++index) {
    describe(screen, index, line, sizeof line);
    addLine(manager, data->menuBox, line);
  }
  if (screen->cursor >= 0) setHighlight(manager, data->menuBox, screen->cursor);
}

// Sets the line to value, shows it and keeps every value for the next play.
void change(PreferencesScreen* screen, Task* task, int line, int value) {
  if (line < 0 || line >= kPreferenceLines || value == valueOf(screen, line)) return;
  apply(screen, line, value);
  draw(screen, task);
  keepPreferences(screen);
}

// A click or Return steps on, and from the highest value round to the lowest.
void stepRound(PreferencesScreen* screen, Task* task, int line) {
  int value = valueOf(screen, line);
  int next = stepped(line, value, 1);
  change(screen, task, line, next != value ? next : lowest(line));
}

// Each value the file holds takes effect; the scale of WindowScale.xml stands in for its own.
void applyKept(PreferencesScreen* screen, const PreferenceValues& kept) {
  if (kept.textSpeed > 0) screen->pace->charactersPerSecond = kept.textSpeed;
  if (kept.autoPause >= 0) screen->readOn->autoPause = kept.autoPause;
  if (kept.musicVolume >= 0) apply(screen, LineMusic, kept.musicVolume);
  if (kept.soundVolume >= 0) apply(screen, LineSound, kept.soundVolume);
  if (kept.fullScreen >= 0) apply(screen, LineFullScreen, kept.fullScreen);
  int scale = kept.scale > 0 ? kept.scale : keptWindowScale();
  if (scale > 0) chooseWindowScale(scale);
}

// Alt+Return, or a mode the loop could not set, changes the window behind the screen's back:
// once no mode is still asked for, the line shows the mode the window is in.
void followWindowMode(PreferencesScreen* screen, Task* task) {
  if (mainLoop()->fullScreenAsked >= 0 || fullScreen() == screen->fullScreen) return;
  screen->fullScreen = fullScreen();
  draw(screen, task);
}

}  // namespace

void startPreferences(PreferencesScreen* screen, const Comforts& on, MessageReveal* pace,
                      SkipAuto* readOn) {
  *screen = {&on.preferenceTexts, pace, readOn, kLoudest, kLoudest, fullScreen(), -1};
  applyKept(screen, loadPreferences(kPreferencesPath));
}

// A save that fails leaves the values in effect for this play.
void keepPreferences(const PreferencesScreen* screen) {
  (void)savePreferences(currentValues(screen), kPreferencesPath);
}

void openPreferences(PreferencesScreen* screen, Task* task) {
  screen->cursor = -1;
  screen->fullScreen = fullScreen();
  draw(screen, task);
}

void answerPreferences(PreferencesScreen* screen, Task* task) {
  followWindowMode(screen, task);
  int code = currentInput();
  int line = screen->cursor;
  switch (code) {
    case InputLeft:
    case InputWheelDown:
      if (line >= 0) change(screen, task, line, stepped(line, valueOf(screen, line), -1));
      return;
    case InputRight:
    case InputWheelUp:
      if (line >= 0) change(screen, task, line, stepped(line, valueOf(screen, line), 1));
      return;
    default:
      break;
  }
  switch (answerList(scenarioData(task)->menuBox, &screen->cursor, kPreferenceLines, code)) {
    case ListTake:
      stepRound(screen, task, screen->cursor);
      break;
    case ListCancel:
      setTaskFrame(task, stateBuildTopMenu);
      break;
    default:
      break;
  }
}
