#include "show/Monitors.h"

#include <algorithm>

namespace corvelle {
namespace {

bool Empty(const TScreenRect& r) {
  return r.Right <= r.Left || r.Bottom <= r.Top;
}

bool HoldsOrigin(const TScreenRect& r) {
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
    if (primary != monitors.end() && m->Bounds == primary->Bounds) continue;
    if (std::find(rects.begin(), rects.end(), m->Bounds) != rects.end()) continue;
    rects.push_back(m->Bounds);
  }
  return rects;
}

}  // namespace corvelle
