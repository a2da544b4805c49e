// How long one advance can take. Each scenario below is a circle of jumps that never reaches a
// stop, of the kinds an author writes by accident or on purpose: music or a picture set again
// and again, "reset" or "load" of the start, and a condition of nested "rand" calls, whose
// failed readings are read again. The bounds of one advance must end every one of them within
// 100 ms. Each is measured beside a normal advance: the first scene of the demo game.
//
// The script side runs advance alone; the play side runs what one key press runs in the
// scenario task (advance, then the command block carried out by the engine, with real
// pictures and music), in an engine started by the scripted player. Every figure gives the
// worst single advance, by the wall clock (worst_ms) and by this thread's processor time
// (worst_cpu_ms), beside the mean, and how long making the game's script context or starting
// the game took (startup_ms), which runs the first advance too.
#include <SDL/SDL.h>
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "play/play_driver.h"
#include "play/png_writer.h"
#include "player/command_block.h"
#include "player/scenario_task.h"
#include "script/execution.h"
#include "script/script_context.h"
#include "support/files.h"

namespace {

namespace fs = std::filesystem;

// The demo game beside this file's folder.
fs::path demoGame() { return fs::path(__FILE__).parent_path().parent_path() / "demo" / "game"; }

// Fifteen calls of rand nested in one another, each with "+1" behind it: 121 characters, and
// a line of 131 bytes as an ifjamp condition.
std::string nestedRand() {
  std::string text = "2";
  for (int i = 0; i < 15; ++i) text.insert(0, "rand(").append(")+1");
  return text;
}

std::string repeat(const std::string& piece, int count) {
  std::string text;
  for (int i = 0; i < count; ++i) text += piece;
  return text;
}

using Files = std::map<std::string, std::string>;

std::string smallPng(uint8_t red) {
  return encodePng(64, 48, [red](int, int) { return PngColour{red, 40, 90}; });
}

// The scenario "start" of each case: the demo's own first scene, then the circles. Besides
// the loops named above: plain jumps, assignments, conditions and skipped statements up to the
// million statements; a chapter name of clock readings or of expressions; the text box, the
// caption; a "load" of a file at the lexer's limit of a million statements; and a message of
// four costly placeholders.
struct Case {
  const char* name;
  std::string start;
};

const std::vector<Case>& cases() {
  static const std::vector<Case> all = [] {
    const std::string rand = nestedRand();
    return std::vector<Case>{
        {"demo", ""},
        {"music", "#label a\n#music theme.ogg\n#jamp a\n"},
        {"bg", "#label blink\n#bg a.png\n#bg b.png\n#jamp blink\n"},
        {"reset", "#reset\n"},
        {"load", "#load start\n"},
        {"rand", "#label a\n#ifjamp " + rand + ",a\n#jamp a\n"},
        {"message", "#label a\n@$" + rand + "$ $" + rand + "$ $" + rand + "$ $" + rand + "$.\n"},
        {"jamp", "#label a\n#jamp a\n"},
        {"assign", "#label a\n#variable x=1\n#jamp a\n"},
        {"ifjamp", "#label a\n#ifjamp 1,a\n"},
        {"unknown", "#label a\n#frob\n#jamp a\n"},
        {"nolabel", "#label a\n#jamp nowhere\n#jamp a\n"},
        {"clock", "#label a\n#chapter" + repeat("%year%", 21) + "\n#jamp a\n"},
        {"names", "#label a\n#chapter" + repeat("$x$", 42) + "\n#jamp a\n"},
        {"textbox", "#label a\n#textbox 1,2,3,4\n#jamp a\n"},
        {"title", "#label a\n#title Blink\n#jamp a\n"},
        {"bigload", "#load start\n" + repeat("#a\n", 999999)},
    };
  }();
  return all;
}

// The game files of a case: "ta" with one layer bg and the variable x, and the pictures and
// the music the circles use.
Files gameFiles(const Case& c) {
  return {
      {"ta/Layers.xml",
       "<LayerList><Layer><name>bg</name><priority>0</priority><x>0</x><y>0</y>"
       "<width>640</width><height>480</height></Layer></LayerList>"},
      {"ta/Variables.xml", "<VariableList><variable type=\"local\">x</variable></VariableList>"},
      {"ta/start", c.start},
      {"ga/a.png", smallPng(200)},
      {"ga/b.png", smallPng(40)},
      {"ma/theme.ogg", readFile((demoGame() / "ma" / "theme.ogg").string())}};
}

// A fresh working folder holding the game of a case (a copy of the demo for "demo").
void enterGame(const Case& c) {
  char pattern[] = "/tmp/tirnel-advance-bench-XXXXXX";
  if (!mkdtemp(pattern) || chdir(pattern) != 0) std::abort();
  if (c.start.empty()) {
    fs::copy(demoGame(), fs::current_path(), fs::copy_options::recursive);
    return;
  }
  for (const auto& [path, bytes] : gameFiles(c)) writeFile(path, bytes);
}

void leaveGame(const fs::path& folder) {
  std::error_code ignored;
  fs::current_path("/tmp", ignored);
  fs::remove_all(folder, ignored);
}

double millisecondsSince(std::chrono::steady_clock::time_point start) {
  return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start)
      .count();
}

double threadMilliseconds() {
  timespec now{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
  return static_cast<double>(now.tv_sec) * 1e3 + static_cast<double>(now.tv_nsec) / 1e6;
}

// The slowest single advance, by the clock on the wall and by the processor time of this
// thread, which the other work of a busy machine does not add to.
struct Worst {
  double wall = 0;
  double cpu = 0;

  template <typename Run>
  void time(Run run) {
    auto start = std::chrono::steady_clock::now();
    double startCpu = threadMilliseconds();
    run();
    double cpuSpent = threadMilliseconds() - startCpu;
    double spent = millisecondsSince(start);
    if (spent > wall) wall = spent;
    if (cpuSpent > cpu) cpu = cpuSpent;
  }

  void report(benchmark::State& state) const {
    state.counters["worst_ms"] = wall;
    state.counters["worst_cpu_ms"] = cpu;
  }
};

// The demo and the message are measured from their first statement each time, as the game
// starts; a circle goes on where the last advance left it.
void rewind(ScriptContext* script, const Case& c) {
  if (c.start.empty() || std::string(c.name) == "message") script->position = 0;
}

void BM_Advance(benchmark::State& state) {
  const Case& c = cases()[static_cast<size_t>(state.range(0))];
  state.SetLabel(c.name);
  setenv("SDL_VIDEODRIVER", "dummy", 0);
  setenv("SDL_AUDIODRIVER", "dummy", 0);
  enterGame(c);
  fs::path folder = fs::current_path();
  auto made = std::chrono::steady_clock::now();
  ScriptContext* script = createScript("ta");
  double startup = millisecondsSince(made);
  if (!script) {
    state.SkipWithError("no script context");
    leaveGame(folder);
    return;
  }
  Worst worst;
  for (auto _ : state) {
    rewind(script, c);
    worst.time([script] { advance(script); });
  }
  worst.report(state);
  state.counters["startup_ms"] = startup;
  state.counters["entries"] = blockCount(script);
  destroyScript(script);
  leaveGame(folder);
}
BENCHMARK(BM_Advance)
    ->DenseRange(0, static_cast<int>(cases().size()) - 1)
    ->Unit(benchmark::kMillisecond);

// A circle goes on by itself, a piece a frame, each piece keeping only the last entry of its
// block for each thing: the worst single piece, beside the worst first advance above (the
// same case, BM_Advance). The demo and the message stop, and have no piece to go on with.
void BM_AdvanceOn(benchmark::State& state) {
  const Case& c = cases()[static_cast<size_t>(state.range(0))];
  state.SetLabel(c.name);
  if (c.start.empty() || std::string(c.name) == "message") {
    state.SkipWithError("stops: nothing to go on with");
    return;
  }
  enterGame(c);
  fs::path folder = fs::current_path();
  ScriptContext* script = createScript("ta");
  if (!script) {
    state.SkipWithError("no script context");
    leaveGame(folder);
    return;
  }
  Worst worst;
  for (auto _ : state) {
    worst.time([script] { benchmark::DoNotOptimize(advanceOn(script)); });
  }
  worst.report(state);
  state.counters["entries"] = blockCount(script);
  destroyScript(script);
  leaveGame(folder);
}
BENCHMARK(BM_AdvanceOn)
    ->DenseRange(0, static_cast<int>(cases().size()) - 1)
    ->Unit(benchmark::kMillisecond);

// What a key press runs: the advance, then its command block carried out by the engine.
void BM_Play(benchmark::State& state) {
  const Case& c = cases()[static_cast<size_t>(state.range(0))];
  state.SetLabel(c.name);
  setenv("SDL_VIDEODRIVER", "dummy", 0);
  setenv("SDL_AUDIODRIVER", "dummy", 0);
  enterGame(c);
  fs::path folder = fs::current_path();
  Worst worst;
  double startup = 0;
  {
    PlayDriver play;
    auto started = std::chrono::steady_clock::now();
    bool running = play.start();
    startup = millisecondsSince(started);
    ScenarioTask* data = running ? play.scenario() : nullptr;
    if (!data) {
      state.SkipWithError("the game did not start");
    } else {
      for (auto _ : state) {
        rewind(data->script, c);
        worst.time([data] {
          advance(data->script);
          benchmark::DoNotOptimize(runCommandBlock(data));
        });
      }
    }
  }
  worst.report(state);
  state.counters["startup_ms"] = startup;
  leaveGame(folder);
}
BENCHMARK(BM_Play)
    ->DenseRange(0, static_cast<int>(cases().size()) - 1)
    ->Unit(benchmark::kMillisecond);

}  // namespace
