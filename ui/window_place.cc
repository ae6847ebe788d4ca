#include "ui/window_place.h"

#include <algorithm>

WindowPlace PlaceProgramWindow(const PlaceRect& work, int dpi, const PlaceRect& frame) {
  if (dpi <= 0) dpi = 96;
  const int32_t frame_width = frame.right - frame.left;
  const int32_t frame_height = frame.bottom - frame.top;
  const int32_t work_width = std::max<int32_t>(work.right - work.left, 0);
  // 400 at 100 %, rounded as the system scales (MulDiv).
  int32_t width = static_cast<int32_t>((int64_t{kWindowClientWidth} * dpi + 48) / 96) + frame_width;
  width = std::min(width, work_width);
  // At 290 where the whole width fits; else as near to it as the work area
  // allows.
  const int32_t left = std::max(work.left, std::min(kWindowLeft, work.right - width));
  // At the top of the screen unless the work area begins lower (a taskbar at
  // the top) or ends above it.
  const int32_t top = work.top <= kWindowTop && kWindowTop < work.bottom ? kWindowTop : work.top;
  WindowPlace place;
  place.outer.left = left;
  place.outer.top = top;
  place.outer.right = left + width;
  place.outer.bottom = std::max(work.bottom, top);
  place.client_width = std::max<int32_t>(width - frame_width, 0);
  place.client_height = std::max<int32_t>(place.outer.bottom - top - frame_height, 0);
  return place;
}
