// Input steps go to the driver as a reader's keys and clicks would, each followed by one
// pass of the main loop; waits let the fake clock run. Expectations read the running
// scenario's own state (its variables, its message) and the window caption, so a check
// never depends on how the text happens to be drawn.
#include "replay_run.h"

#include <SDL/SDL.h>

#include <cstdio>

#include "core/engine_context.h"
#include "play/play_driver.h"
#include "player/scenario_task.h"
#include "screenshot.h"
#include "script/containers.h"
#include "script/execution.h"
#include "script/script_context.h"

namespace {

void report(const ReplayRun& run, const ReplayStep& step, const std::string& what) {
  std::fprintf(stderr, "%s:%d: %s\n", run.scriptName.c_str(), step.line, what.c_str());
}

std::string quoted(const std::string& text) { return "\"" + text + "\""; }

// Looked up anew for each expectation, because the scenario's task can end between steps; on null,
// expectVar and expectText fail with a message.
ScriptContext* runningScript(const ReplayRun& run) {
  ScenarioTask* task = run.play->scenario();
  return task ? task->script : nullptr;
}

// A missing scenario, an undeclared name and a different number each end the same message in their
// own way: "expect-var gold 5" with 3 stored reports "expected gold = 5, got 3".
int expectVar(const ReplayRun& run, const ReplayStep& step) {
  std::string expected = "expected " + step.text + " = " + std::to_string(step.value);
  ScriptContext* script = runningScript(run);
  if (!script) {
    report(run, step, expected + ", got no running scenario");
    return ReplayFailed;
  }
  DictionaryEntry* entry = dictionaryFind(script->variables, step.text.c_str(), true);
  if (!entry) {
    report(run, step, expected + ", got no declared variable of that name");
    return ReplayFailed;
  }
  if (entryNumber(entry) == step.value) return ReplayPassed;
  report(run, step, expected + ", got " + std::to_string(entryNumber(entry)));
  return ReplayFailed;
}

// Looks for the text anywhere in the message, case included, so "door" matches "The door opens";
// an empty expected text matches whatever message a running scenario has.
int expectText(const ReplayRun& run, const ReplayStep& step) {
  std::string expected = "expected the message to contain " + quoted(step.text);
  ScriptContext* script = runningScript(run);
  if (!script) {
    report(run, step, expected + ", got no running scenario");
    return ReplayFailed;
  }
  std::string message = messageText(script);
  if (message.find(step.text) != std::string::npos) return ReplayPassed;
  report(run, step, expected + ", got " + quoted(message));
  return ReplayFailed;
}

// Unlike expectText, this compares the whole string, so a caption that merely contains the text
// fails.
int expectCaption(const ReplayRun& run, const ReplayStep& step) {
  std::string caption = run.play->caption();
  if (caption == step.text) return ReplayPassed;
  report(run, step, "expected the caption " + quoted(step.text) + ", got " + quoted(caption));
  return ReplayFailed;
}

// A game without a picture fails the replay as an unmet expectation does, while a file that cannot
// be written makes it unusable, which keeps the two apart in the exit status.
int shoot(const ReplayRun& run, const ReplayStep& step) {
  std::string path = run.outDir + "/" + step.text;
  int result = writeScreenshot(static_cast<SDL_Surface*>(engineGet(EngineSlotScreen)), path);
  if (result == ShotWritten) return ReplayPassed;
  if (result == ShotNoPicture) {
    report(run, step, "expected a picture for " + step.text + ", got none (the game has ended)");
    return ReplayFailed;
  }
  report(run, step, "cannot write " + path);
  return ReplayUnusable;
}

// Input steps pass whatever the game does with them. Once the game has ended the driver runs no
// more passes, so it takes a later step that reads the game to notice.
int runStep(const ReplayRun& run, const ReplayStep& step) {
  PlayDriver& play = *run.play;
  switch (step.kind) {
    case ReplayKey:
      play.press(static_cast<SDLKey>(step.key), step.modifiers);
      return ReplayPassed;
    case ReplayClick:
      play.click(step.x, step.y);
      return ReplayPassed;
    case ReplayRightClick:
      play.click(step.x, step.y, SDL_BUTTON_RIGHT);
      return ReplayPassed;
    case ReplayMove:
      play.move(step.x, step.y);
      return ReplayPassed;
    case ReplayWait:
      play.wait(step.milliseconds);
      return ReplayPassed;
    case ReplayShot:
      return shoot(run, step);
    case ReplayExpectVar:
      return expectVar(run, step);
    case ReplayExpectText:
      return expectText(run, step);
    case ReplayExpectCaption:
      return expectCaption(run, step);
    case ReplayQuit:
      play.quit();
      return ReplayPassed;
  }
  // Reached only by a kind outside the enumeration; with no default case, compilers can warn about
  // a new kind left unhandled.
  return ReplayUnusable;
}

}  // namespace

// A quit step does not end the loop: the steps after it still run, against an ended game. An empty
// list passes.
int runReplay(const ReplayRun& run, const std::vector<ReplayStep>& steps) {
  for (const ReplayStep& step : steps) {
    int result = runStep(run, step);
    if (result != ReplayPassed) return result;
  }
  return ReplayPassed;
}
