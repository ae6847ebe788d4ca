#include "ui/pane_view.h"

#include <algorithm>
#include <climits>
#include <cstddef>

#include "ui/log_kind.h"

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
  LogLine line;
  line.text = text;
  line.colour = LogColour(red, green, blue);
  // A line's length never changes once stored: the store owns the copy.
  longest_stored_ = std::max(longest_stored_, static_cast<int32_t>(line.text.GetLength()));
  lines_.push_back(line);
}

void CPaneView::Clear() {
  lines_.clear();
  run_starts_.clear();
  dropped_lines_ = 0;
  longest_stored_ = 0;
}

void CPaneView::StartRun(int32_t most_kept) {
  if (lines_.empty()) return;  // the first run starts the log
  if (!run_starts_.empty() && run_starts_.back() == lines_.size()) return;
  run_starts_.push_back(lines_.size());
  const size_t note = dropped_lines_ > 0 ? 1 : 0;
  // The runs before this one: from the first kept line to the new start.
  size_t first_kept = note;
  size_t run = 0;
  while (run + 1 < run_starts_.size() &&
         lines_.size() - first_kept > static_cast<size_t>(std::max(most_kept, 0))) {
    first_kept = run_starts_[run++];
  }
  if (run == 0) return;
  dropped_lines_ += static_cast<int64_t>(first_kept - note);
  lines_.erase(lines_.begin(), lines_.begin() + static_cast<std::ptrdiff_t>(first_kept));
  LogLine line;
  line.text.Format("(以前の実行のログ%lld行を省きました)", static_cast<long long>(dropped_lines_));
  line.colour = LogColour(kStageColour.red, kStageColour.green, kStageColour.blue);
  lines_.insert(lines_.begin(), line);
  const size_t removed = first_kept - 1;  // the note took one line's place
  run_starts_.erase(run_starts_.begin(), run_starts_.begin() + static_cast<std::ptrdiff_t>(run));
  for (size_t& start : run_starts_) start -= removed;
  first_visible_line_ = static_cast<int32_t>(std::max<int64_t>(
      static_cast<int64_t>(first_visible_line_) - static_cast<int64_t>(removed), 0));
  longest_stored_ = 0;
  for (const LogLine& kept : lines_) {
    longest_stored_ = std::max(longest_stored_, static_cast<int32_t>(kept.text.GetLength()));
  }
}

void CPaneView::Layout(int32_t client_width, int32_t client_height) {
  const int32_t column_width = line_height_ / 2;
  visible_lines_ = line_height_ > 0 ? client_height / line_height_ : 0;
  visible_columns_ = column_width > 0 ? client_width / column_width : 0;
  line_count_ = static_cast<int32_t>(lines_.size());
  longest_line_ = longest_stored_;
  if (follows_end_) first_visible_line_ = std::max(first_visible_line_, EndPosition());
  laid_out_ = true;
  UpdateFollow();
}

void CPaneView::UpdateFollow() {
  if (!laid_out_) return;
  const int64_t below_view = static_cast<int64_t>(first_visible_line_) + visible_lines_;
  follows_end_ = below_view >= static_cast<int64_t>(lines_.size());
}

int32_t CPaneView::EndPosition() const {
  const int64_t end = static_cast<int64_t>(lines_.size()) - visible_lines_;
  return static_cast<int32_t>(std::max<int64_t>(end, 0));
}

int32_t CPaneView::ScrollLines(int32_t lines) {
  int64_t position = static_cast<int64_t>(first_visible_line_) + lines;
  if (lines > 0) {
    position = std::min<int64_t>(position, std::max(EndPosition(), first_visible_line_));
  }
  first_visible_line_ = static_cast<int32_t>(std::max<int64_t>(position, 0));
  UpdateFollow();
  return first_visible_line_;
}

int32_t CPaneView::ScrollPages(int32_t pages) {
  // A page is the visible lines, as the scroll bar's page moves.
  const int32_t page = std::max(visible_lines_, 1);
  return ScrollLines(static_cast<int32_t>(
      std::max<int64_t>(std::min<int64_t>(static_cast<int64_t>(pages) * page, INT32_MAX),
                        -static_cast<int64_t>(INT32_MAX))));
}

int32_t CPaneView::ScrollToStart() {
  first_visible_line_ = 0;
  UpdateFollow();
  return first_visible_line_;
}

int32_t CPaneView::ScrollToEnd() {
  first_visible_line_ = EndPosition();
  UpdateFollow();
  return first_visible_line_;
}

int32_t CPaneView::ScrollColumns(int32_t columns) {
  const int64_t position = static_cast<int64_t>(horizontal_position_) + columns;
  horizontal_position_ =
      static_cast<int32_t>(std::max<int64_t>(std::min<int64_t>(position, longest_stored_), 0));
  return horizontal_position_;
}

std::string CPaneView::Text() const {
  std::string text;
  for (const LogLine& line : lines_) {
    text.append(line.text.GetText(), static_cast<size_t>(line.text.GetLength()));
    text += "\r\n";
  }
  return text;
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
  UpdateFollow();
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

int32_t WheelLines(int32_t delta, int32_t lines_per_notch, int32_t* remainder) {
  constexpr int32_t kNotch = 120;
  if (lines_per_notch <= 0) {
    *remainder = 0;
    return 0;
  }
  // A turn the other way drops what was left of the last one.
  if ((*remainder > 0 && delta < 0) || (*remainder < 0 && delta > 0)) *remainder = 0;
  const int64_t sum = static_cast<int64_t>(*remainder) + delta;
  // Positive deltas turn the wheel away from the user: up the log.
  const int64_t lines = -(sum * lines_per_notch / kNotch);
  *remainder = static_cast<int32_t>(sum - (-lines) * kNotch / lines_per_notch);
  return static_cast<int32_t>(std::max<int64_t>(std::min<int64_t>(lines, INT32_MAX), -INT32_MAX));
}
