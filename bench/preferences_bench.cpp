// What a step on the preferences screen costs on disk: writing every value to Preferences.xml
// atomically (temporary file, sync, read-back check, rename, directory sync), beside the window
// scale key's write of WindowScale.xml in the same run, the same safe writer with one number.
// Reading the file at start is measured beside reading WindowScale.xml.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdlib>

#include "persistence/preferences_file.h"
#include "persistence/window_choice.h"

namespace {

// A fresh temporary directory as the working directory, once.
void inScratchFolder() {
  static bool done = false;
  if (done) return;
  char folder[] = "/tmp/tirnel-preferences-bench-XXXXXX";
  if (!mkdtemp(folder) || chdir(folder) != 0) std::abort();
  done = true;
}

void BM_SavePreferences(benchmark::State& state) {
  inScratchFolder();
  PreferenceValues values = {60, 2500, 70, 80, 0, 2};
  for (auto _ : state) {
    values.musicVolume = values.musicVolume == 70 ? 60 : 70;
    if (savePreferences(values, kPreferencesPath) != 0) state.SkipWithError("not written");
  }
}
BENCHMARK(BM_SavePreferences)->Unit(benchmark::kMicrosecond);

// Reference: the window scale key's write.
void BM_SaveWindowScale(benchmark::State& state) {
  inScratchFolder();
  int scale = 1;
  for (auto _ : state) {
    scale = scale == 1 ? 2 : 1;
    if (saveWindowScale(scale, kWindowScalePath) != 0) state.SkipWithError("not written");
  }
}
BENCHMARK(BM_SaveWindowScale)->Unit(benchmark::kMicrosecond);

void BM_LoadPreferences(benchmark::State& state) {
  inScratchFolder();
  if (savePreferences({60, 2500, 70, 80, 0, 2}, kPreferencesPath) != 0) std::abort();
  for (auto _ : state) benchmark::DoNotOptimize(loadPreferences(kPreferencesPath));
}
BENCHMARK(BM_LoadPreferences)->Unit(benchmark::kMicrosecond);

// Reference: reading the window scale at start.
void BM_LoadWindowScale(benchmark::State& state) {
  inScratchFolder();
  if (saveWindowScale(2, kWindowScalePath) != 0) std::abort();
  for (auto _ : state) benchmark::DoNotOptimize(loadWindowScale(kWindowScalePath));
}
BENCHMARK(BM_LoadWindowScale)->Unit(benchmark::kMicrosecond);

}  // namespace
