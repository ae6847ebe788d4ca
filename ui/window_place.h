#pragma once

#include <cstdint>

// Where the program window goes when it is first shown, without the window
// system: left 290 and top 0 with a client area 400 pixels wide at 100 %
// (scaled by the DPI), reaching down to the bottom of the work area. Where
// that does not fit the work area (a small screen at a large scale, a
// taskbar at the top or on the left), the window is moved into it, and
// narrowed to its width when it is wider.

struct PlaceRect {
  int32_t left = 0;
  int32_t top = 0;
  int32_t right = 0;
  int32_t bottom = 0;

  bool operator==(const PlaceRect& other) const {
    return left == other.left && top == other.top && right == other.right && bottom == other.bottom;
  }
};

struct WindowPlace {
  PlaceRect outer;  // the whole window, frame included
  int32_t client_width = 0;
  int32_t client_height = 0;
};

// The window's left and top where they fit, and its client width at 100 %.
constexpr int32_t kWindowLeft = 290;
constexpr int32_t kWindowTop = 0;
constexpr int32_t kWindowClientWidth = 400;

// `work`: the work area of the window's monitor (the screen less the
// taskbar). `dpi`: that monitor's DPI (96 is 100 %; 0 or less counts as
// 96). `frame`: the outer rectangle of an empty client area at (0, 0) at
// that DPI, as the system's AdjustWindowRectExForDpi gives it (negative
// left and top, positive right and bottom). The client size is never
// negative.
WindowPlace PlaceProgramWindow(const PlaceRect& work, int dpi, const PlaceRect& frame);
