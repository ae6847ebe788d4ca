#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "ui/log_line.h"

// The log pane without a window system: every line printed, the scroll
// positions, and the arithmetic of a paint (which lines are visible, where
// they are drawn, the scroll bars) and of a scroll request.

// What a scroll bar message asks for. Back is up or left, forward down or
// right. kOther covers thumb released, to top, to bottom and end of scroll.
enum class ScrollRequest {
  kLineBack,
  kLineForward,
  kPageBack,
  kPageForward,
  kThumbTrack,
  kOther,
};

// A scroll bar as the platform reports it when a scroll message arrives.
struct ScrollBarReading {
  int32_t minimum = 0;
  int32_t maximum = 0;
  int32_t page = 0;
  int32_t track = 0;  // the thumb-track position
};

// A scroll bar as a paint sets it: hidden, or shown with an inclusive range,
// a page and a position.
struct ScrollBarSetting {
  bool shown = false;
  int32_t minimum = 0;
  int32_t maximum = 0;
  int32_t page = 0;
  int32_t position = 0;
};

class CPaneView {
 public:
  // The line height of a created pane; the columns are half of it wide.
  static constexpr int32_t kLineHeight = 16;

  // Appends a copy of `text` in the colour of LogColour(red, green, blue).
  // The longest length is kept here, so that a paint does not measure every
  // line again. The view moves only at the next Layout, and only while it
  // follows the end (see Layout).
  void AddLine(const CString& text, int red, int green, int blue);
  // Removes every line; the scroll positions stay.
  void Clear();
  // The most lines the log keeps of the runs before the current one.
  static constexpr int32_t kMostKeptLines = 20000;
  // A run (or check) starts with the next line. Where the lines of the runs
  // before it exceed `most_kept`, the oldest whole runs are dropped (never
  // the last one before it) and the first line says how many lines went,
  // so that a window that watches a project all day keeps its memory
  // bounded. The view keeps showing the same lines where they are still
  // there.
  void StartRun(int32_t most_kept = kMostKeptLines);

  // The first part of a paint: visible lines = height / line height and
  // visible columns = width / (line height / 2), by integer division; the
  // line count and the longest line are taken now.
  //
  // The view follows the end of the log as a terminal does: while it
  // follows, the first visible line is moved down (never up) so that the
  // last line is in view, at the bottom row. It follows from the first
  // Layout that finds the last line in view (or no line at all), and stops
  // when a scroll leaves the last line below the view; a scroll or a Layout
  // that brings the last line back into view makes it follow again. Lines
  // added before the first Layout move nothing: nothing was shown yet.
  void Layout(int32_t client_width, int32_t client_height);
  // True while new lines keep the last line in view.
  bool follows_end() const { return follows_end_; }
  // The background of a paint: white when there is a line, gray without.
  bool PaintsWhite() const { return !lines_.empty(); }
  // Hidden while the visible lines exceed the line count; otherwise range
  // 0 to the line count (inclusive), page = visible lines.
  ScrollBarSetting VerticalBar() const;
  // Hidden while the visible columns exceed the longest line; otherwise
  // range 0 to the longest line, page = visible columns.
  ScrollBarSetting HorizontalBar() const;

  // Lines first visible line to DrawEnd() - 1 are drawn, line i at
  // (LineX(), LineY(i)) of the client area.
  int32_t DrawEnd() const;
  int32_t LineX() const;
  int32_t LineY(int32_t index) const;

  // Applies a scroll request to the first visible line (vertical) or the
  // horizontal position, clamped to the bar's range as read. Answers the
  // new position, which the caller sets on the bar before repainting.
  int32_t ScrollVertical(ScrollRequest request, const ScrollBarReading& bar);
  int32_t ScrollHorizontal(ScrollRequest request, const ScrollBarReading& bar);

  // Keys and the wheel, by the view's own layout (of the last Layout) and
  // the lines as they are now. Vertical moves stop at line 0 and at the end
  // position, where the last line is in the bottom row; a move toward the end
  // never pulls back a view that a scroll bar took past it. Answers the new
  // first visible line (or horizontal position).
  int32_t ScrollLines(int32_t lines);       // + down, - up
  int32_t ScrollPages(int32_t pages);       // by the visible lines, at least 1
  int32_t ScrollToStart();                  // Home
  int32_t ScrollToEnd();                    // End: the last line in the bottom row
  int32_t ScrollColumns(int32_t columns);   // + right, - left; 0 to the longest line
  // The first visible line that shows the last line in the bottom row.
  int32_t EndPosition() const;

  // The log as text for the clipboard: every line's bytes, each followed
  // by CR LF.
  std::string Text() const;

  void SetLineHeight(int32_t line_height) { line_height_ = line_height; }
  int32_t line_height() const { return line_height_; }
  int32_t first_visible_line() const { return first_visible_line_; }
  int32_t horizontal_position() const { return horizontal_position_; }
  int32_t visible_lines() const { return visible_lines_; }
  int32_t visible_columns() const { return visible_columns_; }
  int32_t line_count() const { return line_count_; }
  int32_t longest_line() const { return longest_line_; }
  // Every line printed, oldest first.
  const std::vector<LogLine>& lines() const { return lines_; }

 private:
  // After a move of the first visible line: whether the last line is in
  // view, by the lines as they are now.
  void UpdateFollow();

  std::vector<LogLine> lines_;
  std::vector<size_t> run_starts_;  // the first line of every run after the first
  int64_t dropped_lines_ = 0;       // dropped by StartRun; the note's line is the first
  int32_t longest_stored_ = 0;  // the greatest length among lines_, kept by AddLine
  int32_t line_height_ = kLineHeight;
  int32_t first_visible_line_ = 0;
  int32_t horizontal_position_ = 0;
  // Taken by Layout, at each paint.
  int32_t visible_lines_ = 0;
  int32_t visible_columns_ = 0;
  int32_t line_count_ = 0;
  int32_t longest_line_ = 0;
  bool laid_out_ = false;
  bool follows_end_ = false;
};

// The position that `request` gives from `current` on a bar read as `bar`:
// one line -1/+1, one page -/+ the page, thumb tracking the track position,
// anything else unchanged; then clamped to the bar's minimum and maximum.
int32_t ScrolledPosition(ScrollRequest request, int32_t current, const ScrollBarReading& bar);

// The lines that a wheel turn of `delta` scrolls (positive: down), with
// `lines_per_notch` lines per notch of 120 (the system's setting; 0 or less:
// none). `*remainder` carries the part of a notch that finer wheels send
// between calls; a turn against it starts afresh.
int32_t WheelLines(int32_t delta, int32_t lines_per_notch, int32_t* remainder);
