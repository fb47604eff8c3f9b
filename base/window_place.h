// Where a window goes so that the user can see and move it: inside the work
// area of its screen (portable arithmetic; base/wnd_win.cpp applies it).
#pragma once

struct ScreenRect {
  int left;
  int top;
  int right;
  int bottom;
};

struct ScreenPoint {
  int x;
  int y;
};

// The top-left corner that puts `window` inside `area`, moving it as little
// as it takes. A window wider or taller than the area keeps its left or top
// edge on the area's, so that its caption stays reachable.
ScreenPoint PlaceInsideArea(const ScreenRect& window, const ScreenRect& area);
