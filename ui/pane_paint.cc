#include "ui/pane_paint.h"

#include <cstddef>

void PaintPane(CPaneView& view, int32_t client_width, int32_t client_height, IPaneCanvas& canvas) {
  view.Layout(client_width, client_height);
  // The bars come before the background: a bar that appears resizes the
  // client area (and with it the off-screen bitmap), which would lose a fill
  // made before it.
  canvas.SetVerticalBar(view.VerticalBar());
  canvas.SetHorizontalBar(view.HorizontalBar());
  int32_t width = client_width;
  int32_t height = client_height;
  canvas.GetClientSize(&width, &height);
  canvas.Fill(view.PaintsWhite(), width, height);

  // A bar read with a negative minimum could leave the view above line 0.
  const int32_t first = view.first_visible_line() < 0 ? 0 : view.first_visible_line();
  const int32_t end = view.DrawEnd();
  if (first >= end) return;
  const int32_t x = view.LineX();
  uint32_t previous = 0;
  for (int32_t i = first; i < end; ++i) {
    const LogLine& line = view.lines()[static_cast<size_t>(i)];
    const uint32_t replaced = canvas.SetTextColour(line.colour);
    if (i == first) previous = replaced;
    canvas.DrawText(x, view.LineY(i), line.text.GetText(), line.text.GetLength());
  }
  canvas.SetTextColour(previous);
}
