// The reader's preferences, kept beside the saves in a small document of their own,
// "Preferences.xml", written atomically like them, so that the next play starts with what the
// reader last set: one element per value under the root Preferences, for example
// <Preferences><TextSpeed>60</TextSpeed><MusicVolume>70</MusicVolume></Preferences>.
#pragma once

constexpr char kPreferencesPath[] = "Preferences.xml";

// The values, each -1 where the file holds none (or none that is in range). Volumes are in
// percent; full screen is 0 or 1.
struct PreferenceValues {
  int textSpeed;    // characters a second, 1 to 1000
  int autoPause;    // milliseconds, 0 to 60000
  int musicVolume;  // 0 to 100
  int soundVolume;  // 0 to 100
  int fullScreen;   // 0 or 1
  int scale;        // the window scale, 1 to 3
};

// Every value -1.
PreferenceValues noPreferences();
// The values the file holds; every one -1 when it is missing, too large or not well-formed,
// and each one -1 that is absent, not a whole number or out of its range.
PreferenceValues loadPreferences(const char* path);
// 0 when the file now holds the values (those of -1 left out), 1 when it could not be written
// (the old file stays).
int savePreferences(const PreferenceValues& values, const char* path);
