// Windows placed inside the work area of the screen.
#include "base/window_place.h"

#include <gtest/gtest.h>

#include <climits>

namespace {

TEST(WindowPlace, InsideTheWorkArea) {
  const ScreenRect area = {0, 0, 1280, 994};  // a taskbar below
  struct Case {
    ScreenRect window;
    int x, y;
  } cases[] = {
      // Inside already: stays.
      {{100, 50, 500, 350}, 100, 50},
      {{0, 0, 1280, 994}, 0, 0},
      // Off the left or top edge, as a dialog centred over a small window
      // at the corner of the screen would be.
      {{-72, -30, 328, 270}, 0, 0},
      {{-72, 100, 328, 400}, 0, 100},
      // Off the right or bottom edge: moved back by as much.
      {{1100, 900, 1400, 1100}, 980, 794},
      {{1279, 993, 1280, 994}, 1279, 993},
      // Larger than the area: the top-left corner stays reachable.
      {{-500, -500, 1500, 1500}, 0, 0},
      {{200, 300, 1700, 1400}, 0, 0},
      // Numbers from a hand-edited rectangle do not overflow.
      {{INT_MIN, INT_MIN, INT_MAX, INT_MAX}, 0, 0},
      {{INT_MAX - 10, 0, INT_MAX, 10}, 1270, 0},
  };
  for (const Case& c : cases) {
    const ScreenPoint p = PlaceInsideArea(c.window, area);
    EXPECT_EQ(p.x, c.x) << c.window.left << "," << c.window.top;
    EXPECT_EQ(p.y, c.y) << c.window.left << "," << c.window.top;
  }
}

TEST(WindowPlace, AnAreaAwayFromTheOrigin) {
  // A second screen left of the first, its taskbar on the left.
  const ScreenRect area = {-1024 + 60, 0, 0, 768};
  struct Case {
    ScreenRect window;
    int x, y;
  } cases[] = {
      {{-1100, 10, -800, 210}, -964, 10},
      {{-200, 700, 100, 900}, -300, 568},
      {{-900, 100, -500, 300}, -900, 100},
  };
  for (const Case& c : cases) {
    const ScreenPoint p = PlaceInsideArea(c.window, area);
    EXPECT_EQ(p.x, c.x) << c.window.left;
    EXPECT_EQ(p.y, c.y) << c.window.left;
  }
}

}  // namespace
