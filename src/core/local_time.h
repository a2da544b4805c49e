// The local date and time as text expansion needs it, behind a seam that tests replace.
#pragma once

struct LocalTime {
  int year;    // four digits, for example 2004
  int month;   // 1 to 12
  int day;     // 1 to 31
  int hour;    // 0 to 23
  int minute;  // 0 to 59
  int second;  // 0 to 60
};

LocalTime engineLocalTime();

// Test seam: a function that supplies the time; null restores the system's local time.
void setLocalTimeSource(LocalTime (*source)());
