#include "base/window_place.h"

namespace {

// One axis; in 64 bits, since a stored rectangle may hold any numbers.
int PlaceOnAxis(int start, int end, int areaStart, int areaEnd) {
  const long long size = static_cast<long long>(end) - start;
  long long placed = start;
  if (placed + size > areaEnd) placed = static_cast<long long>(areaEnd) - size;
  if (placed < areaStart) placed = areaStart;
  return static_cast<int>(placed);
}

}  // namespace

ScreenPoint PlaceInsideArea(const ScreenRect& window, const ScreenRect& area) {
  ScreenPoint p;
  p.x = PlaceOnAxis(window.left, window.right, area.left, area.right);
  p.y = PlaceOnAxis(window.top, window.bottom, area.top, area.bottom);
  return p;
}
