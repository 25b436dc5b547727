/*
 * Works out which monitor rectangles get a window, and keeps the shows on several monitors apart
 * in time and in picture. ShowRects puts the primary ahead of what BlackWindowRects returns, so
 * both must pick the primary by the same steps.
 */
#include "show/Monitors.h"

#include <algorithm>

namespace corvelle {
namespace {

bool Empty(const TScreenRect& r) {
  return r.Right <= r.Left || r.Bottom <= r.Top;
}

bool HoldsOrigin(const TScreenRect& r) {
  // Right and bottom edges lie outside: of two monitors meeting at x = 0, only the right one can
  // hold the origin.
  return r.Left <= 0 && 0 < r.Right && r.Top <= 0 && 0 < r.Bottom;
}

}  // namespace

std::vector<TScreenRect> BlackWindowRects(const std::vector<TMonitor>& monitors) {
  auto primary = std::find_if(monitors.begin(), monitors.end(), [](const TMonitor& m) { return m.Primary; });
  if (primary == monitors.end())
    primary = std::find_if(monitors.begin(), monitors.end(), [](const TMonitor& m) { return HoldsOrigin(m.Bounds); });
  std::vector<TScreenRect> rects;
  for (auto m = monitors.begin(); m != monitors.end(); ++m) {
    if (m == primary || Empty(m->Bounds)) continue;
    // Without a primary the iterator is the end and must not be dereferenced.
    if (primary != monitors.end() && m->Bounds == primary->Bounds) continue;
    if (std::find(rects.begin(), rects.end(), m->Bounds) != rects.end()) continue;
    rects.push_back(m->Bounds);
  }
  return rects;
}

std::vector<TScreenRect> ShowRects(const std::vector<TMonitor>& monitors) {
  std::vector<TScreenRect> rects;
  auto primary = std::find_if(monitors.begin(), monitors.end(), [](const TMonitor& m) { return m.Primary; });
  if (primary == monitors.end())
    primary = std::find_if(monitors.begin(), monitors.end(), [](const TMonitor& m) { return HoldsOrigin(m.Bounds); });
  if (primary != monitors.end() && !Empty(primary->Bounds)) rects.push_back(primary->Bounds);
  for (const TScreenRect& r : BlackWindowRects(monitors)) rects.push_back(r);
  return rects;
}

int32_t StaggeredChangeDelay(int32_t index, int32_t shows, int32_t durationMs) {
  // Three shows over 10000 ms change at 0, 3333 and 6666. With index below shows, the result stays
  // below durationMs and fits 32 bits.
  if (shows <= 0 || index <= 0 || index >= shows || durationMs <= 0) return 0;
  // In 64 bits: a long duration times many shows does not overflow.
  return static_cast<int32_t>(int64_t{durationMs} * index / shows);
}

int32_t DrawPictureForMonitor(int32_t count, int32_t current, const std::vector<int32_t>& taken,
                              int32_t (*random)(int32_t)) {
  if (count < 1) return -1;
  if (count == 1) return 0;
  std::vector<int32_t> open;
  for (int32_t i = 0; i < count; ++i)
    if (i != current && std::find(taken.begin(), taken.end(), i) == taken.end()) open.push_back(i);
  // With count 3, current 0 and taken {1, 2}, this refills the list with 1 and 2. A count of at
  // least 2 leaves one open, so random never gets 0.
  if (open.empty())
    for (int32_t i = 0; i < count; ++i)
      if (i != current) open.push_back(i);
  return open[static_cast<size_t>(random(static_cast<int32_t>(open.size())))];
}

}  // namespace corvelle
