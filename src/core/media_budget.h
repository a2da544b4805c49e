// The one memory budget of decoded media: every picture and sound the engine holds decoded is
// charged to it by its handle, once however many layers or frames share it, and refunded when
// the last holder lets it go. A load that would pass the budget is refused before it decodes
// wherever the file's header tells its size.
#pragma once

// 512 MiB: the largest picture one layer may show (8192 x 8192 at four bytes a pixel, 256 MiB)
// beside as much again for everything else on screen, which is some 400 full 640 x 480 screens
// or four animations at their own bound; a game that shows more is no visual novel but a way
// to exhaust the machine.
constexpr long long kMediaBudget = 512LL << 20;

// Whether bytes more would stay within the budget.
bool mediaWouldFit(long long bytes);
// What the budget still allows; never negative.
long long mediaBytesLeft();
// What is charged now.
long long mediaBytesHeld();
long long mediaBudget();
// Charges what the handle holds. False, with nothing charged, when it would pass the budget,
// when the handle is null or already charged, or when memory for the record is short.
[[nodiscard]] bool chargeMedia(const void* handle, long long bytes);
// Refunds what the handle was charged; false (nothing done) for a handle never charged.
bool refundMedia(const void* handle);
// Whether the handle is charged now.
bool mediaCharged(const void* handle);

// Test seam: another budget for every later charge; 0 brings back kMediaBudget.
void setMediaBudget(long long budget);
