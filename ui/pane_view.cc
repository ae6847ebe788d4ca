#include "ui/pane_view.h"

#include <algorithm>

namespace {

// A bar over `total` units of which `visible` fit: hidden while more fit
// than there are, otherwise range 0 to `total` with a page of `visible`.
ScrollBarSetting BarOver(int32_t total, int32_t visible, int32_t position) {
  ScrollBarSetting bar;
  if (visible > total) return bar;
  bar.shown = true;
  bar.maximum = total;
  bar.page = visible;
  bar.position = position;
  return bar;
}

}  // namespace

void CPaneView::AddLine(const CString& text, int red, int green, int blue) {
  CLogLine line;
  line.text = text;
  line.colour = LogColour(red, green, blue);
  // A line's length never changes once stored: the store owns the copy.
  longest_stored_ = std::max(longest_stored_, static_cast<int32_t>(line.text.GetLength()));
  lines_.push_back(line);
}

void CPaneView::Clear() {
  lines_.clear();
  longest_stored_ = 0;
}

void CPaneView::Layout(int32_t client_width, int32_t client_height) {
  const int32_t column_width = line_height_ / 2;
  visible_lines_ = line_height_ > 0 ? client_height / line_height_ : 0;
  visible_columns_ = column_width > 0 ? client_width / column_width : 0;
  line_count_ = static_cast<int32_t>(lines_.size());
  longest_line_ = longest_stored_;
}

ScrollBarSetting CPaneView::VerticalBar() const {
  return BarOver(line_count_, visible_lines_, first_visible_line_);
}

ScrollBarSetting CPaneView::HorizontalBar() const {
  return BarOver(longest_line_, visible_columns_, horizontal_position_);
}

int32_t CPaneView::DrawEnd() const {
  // In 64 bits: a first visible line near the 32-bit limit must not wrap.
  const int64_t end = static_cast<int64_t>(first_visible_line_) + visible_lines_;
  return static_cast<int32_t>(std::min<int64_t>(end, line_count_));
}

int32_t CPaneView::LineX() const {
  // Division truncates toward zero, as C++ integer division does.
  return 2 - static_cast<int32_t>(static_cast<int64_t>(line_height_) * horizontal_position_ / 2);
}

int32_t CPaneView::LineY(int32_t index) const {
  return 2 + (index - first_visible_line_) * line_height_;
}

int32_t CPaneView::ScrollVertical(ScrollRequest request, const ScrollBarReading& bar) {
  first_visible_line_ = ScrolledPosition(request, first_visible_line_, bar);
  return first_visible_line_;
}

int32_t CPaneView::ScrollHorizontal(ScrollRequest request, const ScrollBarReading& bar) {
  horizontal_position_ = ScrolledPosition(request, horizontal_position_, bar);
  return horizontal_position_;
}

int32_t ScrolledPosition(ScrollRequest request, int32_t current, const ScrollBarReading& bar) {
  int64_t position = current;
  switch (request) {
    case ScrollRequest::kLineBack:
      position -= 1;
      break;
    case ScrollRequest::kLineForward:
      position += 1;
      break;
    case ScrollRequest::kPageBack:
      position -= bar.page;
      break;
    case ScrollRequest::kPageForward:
      position += bar.page;
      break;
    case ScrollRequest::kThumbTrack:
      position = bar.track;
      break;
    case ScrollRequest::kOther:
      break;
  }
  // At least the minimum, then at most the maximum: a range whose maximum
  // lies below its minimum ends at the maximum.
  position = std::max<int64_t>(position, bar.minimum);
  position = std::min<int64_t>(position, bar.maximum);
  return static_cast<int32_t>(position);
}
