#pragma once

#include <cstdint>

#include "ui/pane_view.h"

// Where a paint of the log pane goes: the off-screen surface and the pane's
// scroll bars. The window backend implements it over its drawing calls;
// tests and the benchmark record or discard what is drawn.
class IPaneCanvas {
 public:
  virtual ~IPaneCanvas() = default;
  // Shows or hides a bar, and sets its range, page and position when shown.
  virtual void SetVerticalBar(const ScrollBarSetting& bar) = 0;
  virtual void SetHorizontalBar(const ScrollBarSetting& bar) = 0;
  // The client size to draw in, read after the bars are set (showing a bar
  // makes the client area smaller).
  virtual void GetClientSize(int32_t* width, int32_t* height) = 0;
  // Fills the client rectangle with the white or the gray stock brush.
  virtual void Fill(bool white, int32_t width, int32_t height) = 0;
  // Sets the text colour and answers the one it replaces.
  virtual uint32_t SetTextColour(uint32_t colour) = 0;
  // Draws `length` CP932 bytes with their top left corner at (x, y).
  virtual void DrawText(int32_t x, int32_t y, const char* bytes, int32_t length) = 0;
};

// One paint of the log into `canvas`, the client area being width x height
// before the bars are set: layout, scroll bars, background, then the visible
// lines in their colours; the text colour is put back at the end. Costs time
// in proportion to the visible lines only, however long the log.
void PaintPane(CPaneView& view, int32_t client_width, int32_t client_height, IPaneCanvas& canvas);
