/*
 * Checks how a log pane lays out, scrolls, follows its end and paints, with no window involved.
 * The tests fill a CPaneView through AddLine, size it with Layout or PaintPane and move it with
 * scroll calls; PaintPane draws on a CRecordingCanvas, whose record is compared with expected
 * bars, text and colours. The usual pane of 400 by 600 pixels holds 37 rows of 16 pixels and 50
 * columns of 8. Scroll bar requests may go as far as the line count, while the line, page and End
 * calls stop with the last line in the bottom row. The closing tests cover the dropping of old
 * runs.
 */
#include "ui/pane_view.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <string>
#include <vector>

#include "ui/log_kind.h"
#include "ui/pane_paint.h"

namespace {

// Records a paint: the bars, the fill and every line drawn with its colour.
class CRecordingCanvas : public IPaneCanvas {
 public:
  struct Drawn {
    int32_t x;
    int32_t y;
    std::string bytes;
    uint32_t colour;
  };

  void SetVerticalBar(const ScrollBarSetting& bar) override { vertical = bar; }
  void SetHorizontalBar(const ScrollBarSetting& bar) override { horizontal = bar; }
  // The sizes come in as the full pane and leave reduced by the bars set so far, so the answer
  // depends on the bars being set first. The result is kept for the check in Fill.
  void GetClientSize(int32_t* width, int32_t* height) override {
    // A shown vertical bar takes 16 pixels of the width, as on a desktop.
    if (vertical.shown) *width -= 16;
    if (horizontal.shown) *height -= 16;
    filled_width = *width;
    filled_height = *height;
  }
  // The fill has to match the size last answered by GetClientSize. A paint that filled with the
  // size it was given would fail here as soon as a bar is shown.
  void Fill(bool white_fill, int32_t width, int32_t height) override {
    ++fills;
    white = white_fill;
    EXPECT_EQ(width, filled_width);
    EXPECT_EQ(height, filled_height);
  }
  // Returns the previous colour, as a device context does, which lets the paint put it back when
  // it is done.
  uint32_t SetTextColour(uint32_t value) override {
    const uint32_t old = colour;
    colour = value;
    return old;
  }
  // Copies exactly `length` bytes, so the record outlives the caller's buffer and a wrong length
  // shows up as a wrong string. The colour current at the call is stored with the line.
  void DrawText(int32_t x, int32_t y, const char* bytes, int32_t length) override {
    drawn.push_back({x, y, std::string(bytes, static_cast<size_t>(length)), colour});
  }

  ScrollBarSetting vertical;
  ScrollBarSetting horizontal;
  int fills = 0;
  bool white = false;
  int32_t filled_width = 0;
  int32_t filled_height = 0;
  uint32_t colour = 0x123456;  // the surface's colour before the paint
  std::vector<Drawn> drawn;
};

// Each line's text is its own index, so a drawn text tells which line landed in which row.
CPaneView ViewWithLines(int count) {
  CPaneView view;
  const LogColourParts c = kResultColour;
  for (int i = 0; i < count; ++i) {
    view.AddLine(CString(std::to_string(i).c_str()), c.red, c.green, c.blue);
  }
  return view;
}

// Stands in for what the system reports of a bar. The range is given by hand and not taken from
// the view, so the arguments must agree with the lines the test has added.
ScrollBarReading Bar(int32_t maximum, int32_t page, int32_t track = 0) {
  ScrollBarReading bar;
  bar.maximum = maximum;
  bar.page = page;
  bar.track = track;
  return bar;
}

TEST(PaneViewTest, ColourPartsAreTakenModulo256) {
  // 300 wraps to 44 and -1 to 255. Red sits in the low byte and blue in the third, so 44, 255, 224
  // is 0xE0FF2C.
  EXPECT_EQ(LogColour(300, -1, 224), 44u | 255u << 8 | 224u << 16);
  EXPECT_EQ(LogColour(kStageColour.red, kStageColour.green, kStageColour.blue), 0xE02020u);
  EXPECT_EQ(LogColour(kProblemColour.red, kProblemColour.green, kProblemColour.blue), 0x0000FFu);
  CPaneView view;
  view.AddLine("x", 300, -1, 224);
  EXPECT_EQ(view.lines()[0].colour, 0xE0FF2Cu);
}

TEST(PaneViewTest, EmptyPanePaintsGrayAndTheFirstLineMakesItWhite) {
  CPaneView view;
  CRecordingCanvas empty;
  PaintPane(view, 400, 600, empty);
  EXPECT_EQ(empty.fills, 1);
  EXPECT_FALSE(empty.white);
  EXPECT_TRUE(empty.drawn.empty());
  EXPECT_EQ(empty.colour, 0x123456u);  // nothing drawn, colour untouched

  view.AddLine("*** se実行開始 ***", kStageColour.red, kStageColour.green, kStageColour.blue);
  CRecordingCanvas one;
  PaintPane(view, 400, 600, one);
  EXPECT_TRUE(one.white);
  // ASSERT and not EXPECT: the indexing below would read past the vector if nothing had been
  // drawn.
  ASSERT_EQ(one.drawn.size(), 1u);
  EXPECT_EQ(one.drawn[0].x, 2);
  EXPECT_EQ(one.drawn[0].y, 2);
  EXPECT_EQ(one.drawn[0].colour, 0xE02020u);
  EXPECT_EQ(one.colour, 0x123456u);  // the surface's colour is put back
}

// A partly visible row or column does not count: 600 / 16 is 37.5 and gives 37, 407 / 8 gives 50,
// and a pane of 7 by 15 holds neither a column nor a row.
TEST(PaneViewTest, VisibleLinesAndColumnsOf400By600) {
  CPaneView view = ViewWithLines(5);
  view.Layout(400, 600);
  EXPECT_EQ(view.visible_lines(), 37);
  EXPECT_EQ(view.visible_columns(), 50);
  view.Layout(407, 607);  // integer division
  EXPECT_EQ(view.visible_lines(), 37);
  EXPECT_EQ(view.visible_columns(), 50);
  view.Layout(7, 15);
  EXPECT_EQ(view.visible_lines(), 0);
  EXPECT_EQ(view.visible_columns(), 0);
}

// The bar comes one line earlier than strictly needed: 37 lines still fit in 37 rows, yet the bar
// is shown, and it is hidden at 36.
TEST(PaneViewTest, VerticalBarAppearsAtAsManyLinesAsRows) {
  struct Case {
    int lines;
    bool shown;
  };
  for (const Case& c : {Case{0, false}, Case{36, false}, Case{37, true}, Case{100, true}}) {
    CPaneView view = ViewWithLines(c.lines);
    view.Layout(400, 600);
    const ScrollBarSetting bar = view.VerticalBar();
    EXPECT_EQ(bar.shown, c.shown) << c.lines << " lines";
    // For a hidden bar only the flag is checked; its range and page are left open.
    if (!c.shown) continue;
    EXPECT_EQ(bar.minimum, 0);
    EXPECT_EQ(bar.maximum, c.lines) << "the maximum is the line count itself";
    EXPECT_EQ(bar.page, 37);
    EXPECT_EQ(bar.position, 0);
  }
}

TEST(PaneViewTest, HorizontalBarAppearsAtALineAsLongAsTheColumns) {
  struct Case {
    int length;
    bool shown;
  };
  for (const Case& c : {Case{0, false}, Case{49, false}, Case{50, true}, Case{300, true}}) {
    CPaneView view;
    view.AddLine("short", 0, 0, 0);
    // The tested line stands between two others, so the longest must be found wherever it is. For
    // lengths 0 and below 5, "short" would win, hence the max with 5.
    view.AddLine(CString(c.length), 0, 0, 0);  // c.length spaces
    view.AddLine("", 0, 0, 0);
    view.Layout(400, 600);
    const ScrollBarSetting bar = view.HorizontalBar();
    const int longest = std::max(c.length, 5);
    EXPECT_EQ(view.longest_line(), longest);
    EXPECT_EQ(bar.shown, c.shown) << c.length << " bytes";
    if (!c.shown) continue;
    EXPECT_EQ(bar.maximum, c.length);
    EXPECT_EQ(bar.page, 50);
  }
}

// The view's longest line is compared after each addition with a maximum kept here independently.
// Lengths are bytes, so the two double-byte characters count as 4.
TEST(PaneViewTest, LongestLineKeptAsLinesAreAddedEqualsMeasuringThemAll) {
  CPaneView view;
  int measured = 0;
  for (int i = 0; i < 2000; ++i) {
    // Lengths that rise and fall, with a few double-byte lines among them.
    std::string text((i * 37) % 211, 'a');
    if (i % 7 == 0) text += "\x95\x5C\x8E\xA6";  // 表示
    view.AddLine(CString(text.c_str()), 0, 0, 0);
    measured = std::max(measured, static_cast<int>(text.size()));
    view.Layout(400, 600);
    ASSERT_EQ(view.longest_line(), measured) << "after line " << i;
  }
  // The longest line has to be forgotten together with the lines, or an empty pane would keep a
  // horizontal bar.
  view.Clear();
  view.Layout(400, 600);
  EXPECT_EQ(view.longest_line(), 0);
  EXPECT_EQ(view.line_count(), 0);
  EXPECT_FALSE(view.HorizontalBar().shown);
}

TEST(PaneViewTest, LinesBeyondTheViewDoNotMoveIt) {
  CPaneView view = ViewWithLines(100);
  CRecordingCanvas canvas;
  PaintPane(view, 400, 600, canvas);
  EXPECT_EQ(view.first_visible_line(), 0);
  ASSERT_EQ(canvas.drawn.size(), 37u);
  for (int i = 0; i < 37; ++i) {
    EXPECT_EQ(canvas.drawn[static_cast<size_t>(i)].bytes, std::to_string(i));
    // Rows start 2 pixels down and are 16 apart, so row 36, the last, is at 578.
    EXPECT_EQ(canvas.drawn[static_cast<size_t>(i)].y, 2 + 16 * i);
  }
}

TEST(PaneViewTest, LineRequestsStopAtTheEndsOfTheRange) {
  CPaneView view = ViewWithLines(100);
  view.Layout(400, 600);
  EXPECT_EQ(view.ScrollVertical(ScrollRequest::kLineBack, Bar(100, 37)), 0);
  for (int i = 0; i < 150; ++i) view.ScrollVertical(ScrollRequest::kLineForward, Bar(100, 37));
  EXPECT_EQ(view.first_visible_line(), 100);

  CRecordingCanvas canvas;
  PaintPane(view, 400, 600, canvas);
  EXPECT_TRUE(canvas.drawn.empty()) << "scrolled past the last line: nothing is drawn";
  EXPECT_TRUE(canvas.white);
  // The paint does not pull the view back to the last full page; the bar is set to the position
  // the requests reached.
  EXPECT_EQ(canvas.vertical.position, 100);

  view.ScrollVertical(ScrollRequest::kLineBack, Bar(100, 37));
  CRecordingCanvas last;
  PaintPane(view, 400, 600, last);
  ASSERT_EQ(last.drawn.size(), 1u);
  EXPECT_EQ(last.drawn[0].bytes, "99");
  EXPECT_EQ(last.drawn[0].y, 2);
}

TEST(PaneViewTest, EachRequestMovesByItsAmountAndIsClamped) {
  struct Case {
    ScrollRequest request;
    int32_t current;
    int32_t track;
    int32_t expected;
  };
  // The page is 37 and the range 0 to 100: 10 + 37 is 47, 40 - 37 is 3, 80 + 37 is 117 and stops
  // at 100. kOther does not move and ignores the track value, but its result is clamped too, so
  // 150 becomes 100.
  const Case cases[] = {
      {ScrollRequest::kLineForward, 10, 0, 11}, {ScrollRequest::kLineBack, 10, 0, 9},
      {ScrollRequest::kPageForward, 10, 0, 47}, {ScrollRequest::kPageBack, 40, 0, 3},
      {ScrollRequest::kPageBack, 10, 0, 0},     {ScrollRequest::kPageForward, 80, 0, 100},
      {ScrollRequest::kThumbTrack, 10, 63, 63}, {ScrollRequest::kThumbTrack, 10, 500, 100},
      {ScrollRequest::kThumbTrack, 10, -4, 0},  {ScrollRequest::kOther, 10, 63, 10},
      {ScrollRequest::kOther, 150, 0, 100},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ScrolledPosition(c.request, c.current, Bar(100, 37, c.track)), c.expected)
        << static_cast<int>(c.request) << " from " << c.current;
  }
  // A bar that reads as an empty range (no bar yet) keeps the view at 0.
  EXPECT_EQ(ScrolledPosition(ScrollRequest::kLineForward, 0, ScrollBarReading()), 0);
}

TEST(PaneViewTest, PageDownAndThumbTrackMoveTheDrawnLines) {
  CPaneView view = ViewWithLines(100);
  view.Layout(400, 600);
  view.ScrollVertical(ScrollRequest::kPageForward, Bar(100, 37));
  CRecordingCanvas paged;
  PaintPane(view, 400, 600, paged);
  ASSERT_FALSE(paged.drawn.empty());
  EXPECT_EQ(paged.drawn.front().bytes, "37");
  EXPECT_EQ(paged.drawn.front().y, 2);
  EXPECT_EQ(paged.drawn.back().bytes, "73");
  EXPECT_EQ(paged.vertical.position, 37);

  view.ScrollVertical(ScrollRequest::kThumbTrack, Bar(100, 37, 80));
  CRecordingCanvas tracked;
  PaintPane(view, 400, 600, tracked);
  ASSERT_EQ(tracked.drawn.size(), 20u);  // lines 80 to 99
  EXPECT_EQ(tracked.drawn.front().bytes, "80");
  EXPECT_EQ(tracked.drawn.back().y, 2 + 19 * 16);
}

// One column moves the text by half the line height: three columns at height 16 give 2 - 24, which
// is -22. The short line shifts as well, although it would fit without scrolling.
TEST(PaneViewTest, HorizontalPositionShiftsEveryLineLeft) {
  CPaneView view;
  view.AddLine(CString(120), 0, 0, 0);
  view.AddLine("b", 0, 0, 0);
  view.Layout(400, 600);
  for (int i = 0; i < 3; ++i) view.ScrollHorizontal(ScrollRequest::kLineForward, Bar(120, 50));
  EXPECT_EQ(view.horizontal_position(), 3);
  CRecordingCanvas canvas;
  PaintPane(view, 400, 600, canvas);
  ASSERT_EQ(canvas.drawn.size(), 2u);
  EXPECT_EQ(canvas.drawn[0].x, -22);
  EXPECT_EQ(canvas.drawn[1].x, -22);
  EXPECT_EQ(canvas.horizontal.position, 3);

  // The product is formed before the halving. Halving first would give 7 * 3 = 21 and an x of -19,
  // not -20.
  view.SetLineHeight(15);  // an odd height: (15 * 3) / 2 truncates to 22
  EXPECT_EQ(view.LineX(), -20);
}

TEST(PaneViewTest, DoubleByteLineIsDrawnWhole) {
  CPaneView view;
  // The second byte, 0x5C, has the value of a backslash, and a real backslash follows later in the
  // text. Code that looked at single bytes could mistake one for the other; the drawn bytes have
  // to equal the input.
  const char kText[] = "\x95\x5C\x8E\xA6 se\\a.ogg";  // 表示 se\a.ogg: 13 bytes
  view.AddLine(kText, kProblemColour.red, kProblemColour.green, kProblemColour.blue);
  CRecordingCanvas canvas;
  PaintPane(view, 400, 600, canvas);
  ASSERT_EQ(canvas.drawn.size(), 1u);
  EXPECT_EQ(canvas.drawn[0].bytes, std::string(kText));
  EXPECT_EQ(canvas.drawn[0].colour, 0x0000FFu);
  EXPECT_EQ(view.longest_line(), 13);
}

// 41 lines against 37 rows and 60 bytes against 50 columns bring up both bars, each taking 16
// pixels: 400 by 600 becomes 384 by 584.
TEST(PaneViewTest, BarsAreSetBeforeTheFillSoItCoversTheSmallerClientArea) {
  CPaneView view = ViewWithLines(40);
  view.AddLine(CString(60), 0, 0, 0);
  CRecordingCanvas canvas;
  PaintPane(view, 400, 600, canvas);
  EXPECT_TRUE(canvas.vertical.shown);
  EXPECT_TRUE(canvas.horizontal.shown);
  EXPECT_EQ(canvas.filled_width, 384);
  EXPECT_EQ(canvas.filled_height, 584);
}

// The follow rule, step by step on a pane of 37 rows: what each step
// leaves as the first visible line and whether the view follows the end.
TEST(PaneViewTest, ViewFollowsTheEndUntilScrolledUpAndAgainOnceBackAtTheEnd) {
  enum Step { kAdd, kPaint, kLineUp, kLineDown, kBarTrack, kEnd, kPaintTaller };
  struct Case {
    Step step;
    int count;  // lines to add, or scroll amount
    int32_t first;
    bool follows;
  };
  // The end position is lines minus rows, never below 0: 50 - 37 = 13, 61 - 37 = 24, 66 - 37 = 29,
  // and 66 - 60 = 6 in the taller pane. Adding lines leaves the first visible line alone; a
  // following view catches up at the paint.
  const Case cases[] = {
      {kPaint, 0, 0, true},        // an empty pane follows
      {kAdd, 30, 0, true},         // fits: nothing moves
      {kPaint, 0, 0, true},        //
      {kAdd, 20, 0, true},         // 50 lines: moves only at the paint
      {kPaint, 0, 13, true},       // the last line (49) in the bottom row
      {kAdd, 1, 13, true},         //
      {kPaint, 0, 14, true},       //
      {kLineUp, 1, 13, false},     // the user scrolled up: line 50 is below the view
      {kAdd, 10, 13, false},       //
      {kPaint, 0, 13, false},      // the view stays where the user put it
      {kLineDown, 3, 16, false},   // not yet at the end (61 lines, end at 24)
      {kBarTrack, 24, 24, true},   // the bar's thumb at the end: follows again
      {kAdd, 5, 24, true},         //
      {kPaint, 0, 29, true},       //
      {kBarTrack, 0, 0, false},    // thumb at the top
      {kPaintTaller, 0, 0, false}, // 60 rows: line 65 is still below the view
      {kEnd, 0, 6, true},          // End: line 65 in the bottom row of 60
      {kPaint, 0, 29, true},       // 37 rows again: the last line stays in view
  };
  // One view goes through all the steps, so a row's expected values depend on the rows before it,
  // and inserting or reordering rows changes those after. `added` numbers the lines across the
  // kAdd steps and is also the bar's maximum.
  CPaneView view;
  int added = 0;
  int step = 0;
  for (const Case& c : cases) {
    switch (c.step) {
      case kAdd:
        for (int i = 0; i < c.count; ++i) view.AddLine(CString(std::to_string(added++).c_str()), 0, 0, 0);
        break;
      case kPaint: {
        CRecordingCanvas canvas;
        PaintPane(view, 400, 600, canvas);
        // While following, the newest line must be the last one drawn. The check is skipped for
        // the empty pane, which draws nothing, and for a view scrolled up, where newer lines may
        // lie below.
        if (!canvas.drawn.empty() && c.follows) {
          EXPECT_EQ(canvas.drawn.back().bytes, std::to_string(added - 1)) << "step " << step;
        }
        break;
      }
      case kPaintTaller: {
        CRecordingCanvas canvas;
        PaintPane(view, 400, 960, canvas);
        break;
      }
      case kLineUp:
        view.ScrollLines(-c.count);
        break;
      case kLineDown:
        view.ScrollLines(c.count);
        break;
      case kBarTrack:
        // Here the count is the thumb's position, not an amount to move by.
        view.ScrollVertical(ScrollRequest::kThumbTrack, Bar(added, 37, c.count));
        break;
      case kEnd:
        view.ScrollToEnd();
        break;
    }
    EXPECT_EQ(view.first_visible_line(), c.first) << "step " << step;
    EXPECT_EQ(view.follows_end(), c.follows) << "step " << step;
    ++step;
  }
}

// Unlike an empty pane that has been painted, one filled with more lines than fit before its first
// layout starts at the top and does not follow.
TEST(PaneViewTest, LinesAddedBeforeTheFirstPaintDoNotMoveTheView) {
  CPaneView view = ViewWithLines(100);
  EXPECT_FALSE(view.follows_end());
  view.Layout(400, 600);
  EXPECT_EQ(view.first_visible_line(), 0);
  EXPECT_FALSE(view.follows_end());
}

// Keys and wheel lines on 100 lines in 37 rows (end position 63), from a
// first visible line: input -> the first visible line.
TEST(PaneViewTest, KeysAndWheelMoveTheViewWithinTheLog) {
  enum Key { kLines, kPages, kHome, kEnd };
  struct Case {
    int32_t from;
    Key key;
    int32_t amount;
    int32_t expected;
  };
  // Forward moves stop at 63, but a view already past it, at 90, is not pulled back by a line
  // forward; a line back gives 89 and End gives 63. The INT32_MAX amounts check that adding to the
  // position does not overflow before the clamp.
  const Case cases[] = {
      {10, kLines, 1, 11},  {10, kLines, -1, 9},   {0, kLines, -1, 0},    {63, kLines, 1, 63},
      {10, kLines, 3, 13},  {10, kLines, -3, 7},   {1, kLines, -3, 0},    {62, kLines, 3, 63},
      {10, kPages, 1, 47},  {47, kPages, 1, 63},   {40, kPages, -1, 3},   {3, kPages, -1, 0},
      {50, kHome, 0, 0},    {5, kEnd, 0, 63},      {90, kLines, 1, 90},   {90, kLines, -1, 89},
      {90, kEnd, 0, 63},    {10, kLines, INT32_MAX, 63}, {10, kLines, -INT32_MAX, 0},
  };
  for (const Case& c : cases) {
    CPaneView view = ViewWithLines(100);
    view.Layout(400, 600);
    // The thumb sets the starting line because it can go past 63; the line and page calls could
    // not bring the view to 90.
    view.ScrollVertical(ScrollRequest::kThumbTrack, Bar(100, 37, c.from));
    ASSERT_EQ(view.first_visible_line(), c.from);
    switch (c.key) {
      case kLines:
        view.ScrollLines(c.amount);
        break;
      case kPages:
        view.ScrollPages(c.amount);
        break;
      case kHome:
        view.ScrollToStart();
        break;
      case kEnd:
        view.ScrollToEnd();
        break;
    }
    EXPECT_EQ(view.first_visible_line(), c.expected)
        << "from " << c.from << " key " << c.key << " amount " << c.amount;
  }
}

// The limit is the longest line itself, 60, and not 60 less the 50 visible columns: from 4, a move
// by 100 stops at 60, and 7 back gives 53.
TEST(PaneViewTest, ColumnsStopAtZeroAndTheLongestLine) {
  CPaneView view;
  view.AddLine(CString(60), 0, 0, 0);
  view.Layout(400, 600);
  EXPECT_EQ(view.ScrollColumns(-1), 0);
  EXPECT_EQ(view.ScrollColumns(4), 4);
  EXPECT_EQ(view.ScrollColumns(100), 60);
  EXPECT_EQ(view.ScrollColumns(-7), 53);
}

TEST(PaneViewTest, WheelTurnsGiveTheSystemsLinesPerNotch) {
  struct Case {
    std::vector<int32_t> deltas;
    int32_t per_notch;
    int32_t lines;  // the sum over the deltas
  };
  // A notch is 120 and a negative delta scrolls down, which counts as positive lines. At 3 lines
  // per notch, -60 is worth 1.5: it gives 1 and keeps the half, so a second -60 gives 2 and the
  // sum is 3.
  const Case cases[] = {
      {{-120}, 3, 3},          {{120}, 3, -3},        {{-240}, 3, 6},
      {{-60, -60}, 3, 3},      {{-40, -40, -40}, 1, 1}, {{-30}, 3, 0},
      {{-60, 60}, 3, 0},       {{-120}, 0, 0},        {{-120}, 10, 10},
      {{-60, 120}, 3, -2},     // 1 down; the turn back drops the rest: 3 up
  };
  for (const Case& c : cases) {
    // The caller owns the remainder and passes the same one for successive deltas, or slow turns
    // of less than a line would be lost. Each case starts it at 0.
    int32_t remainder = 0;
    int32_t lines = 0;
    for (int32_t delta : c.deltas) lines += WheelLines(delta, c.per_notch, &remainder);
    EXPECT_EQ(lines, c.lines) << c.deltas.size() << " deltas, first " << c.deltas[0];
  }
}

TEST(PaneViewTest, TextHasEveryLineWithCrLf) {
  CPaneView view;
  EXPECT_EQ(view.Text(), "");
  view.AddLine("*** se\\\x8E\xC0\x8D\x73 ***", 32, 32, 224);
  view.AddLine("", 0, 0, 0);
  view.AddLine("last", 255, 0, 0);
  // The last line gets its line end too, and an empty line is a bare CR LF. An empty pane gives an
  // empty text.
  EXPECT_EQ(view.Text(), "*** se\\\x8E\xC0\x8D\x73 ***\r\n\r\nlast\r\n");
}

// Without StartRun nothing is dropped, however many lines come. The loop samples every 997th line,
// up to 9970, and the last line is checked on its own.
TEST(PaneViewTest, TenThousandLinesAreKeptInOrder) {
  CPaneView view = ViewWithLines(10000);
  ASSERT_EQ(view.lines().size(), 10000u);
  for (int i = 0; i < 10000; i += 997) {
    EXPECT_EQ(std::string(view.lines()[static_cast<size_t>(i)].text.GetText()), std::to_string(i));
  }
  EXPECT_EQ(std::string(view.lines().back().text.GetText()), "9999");
}

}  // namespace

namespace {

// Runs of `lines` lines each; line text "r<run>l<line>".
void AddRuns(CPaneView* view, int first_run, int runs, int lines) {
  for (int run = first_run; run < first_run + runs; ++run) {
    // The bound of 25 lines is applied when a run starts, to the lines already there; the run's
    // own lines then come on top of it.
    view->StartRun(25);
    for (int line = 0; line < lines; ++line) {
      CString text;
      view->AddLine(text.Format("r%dl%d", run, line), 0, 0, 0);
    }
  }
}

TEST(PaneViewRunsTest, OldRunsBeyondTheBoundGoWholeWithANoteAndTheLastRunStays) {
  struct Case {
    int runs;
    int lines;
    const char* first_kept;  // the line after the note, or the first line
    size_t count;            // lines kept, the note included
  };
  // With 4 runs of 10, starting run 3 finds 30 lines, over 25, so run 0 goes: the note, 20 old
  // lines and 10 new ones make 31. With 3 runs of 40, run 1 alone exceeds the bound but stays: 1 +
  // 40 + 40 is 81.
  const Case cases[] = {
      {2, 10, "r0l0", 20},   // within the bound: nothing goes
      {4, 10, "r1l0", 31},   // runs 1 and 2 (20 lines) are before run 3 with the note
      {10, 10, "r7l0", 31},  // always the newest whole runs
      {3, 40, "r1l0", 81},   // the run before the current one stays, however long
  };
  for (const Case& c : cases) {
    CPaneView view;
    AddRuns(&view, 0, c.runs, c.lines);
    EXPECT_EQ(view.lines().size(), c.count) << c.runs << "x" << c.lines;
    const bool noted = view.lines().size() < static_cast<size_t>(c.runs * c.lines);
    const size_t first = noted ? 1 : 0;
    ASSERT_GT(view.lines().size(), first);
    EXPECT_STREQ(view.lines()[first].text.GetText(), c.first_kept) << c.runs << "x" << c.lines;
    if (noted) {
      // There is one note with a running total, not one per drop: after 10 runs of 10 it stands
      // for 100 - 30 = 70 lines.
      CString note;
      note.Format("(以前の実行のログ%d行を省きました)",
                  c.runs * c.lines - static_cast<int>(c.count - 1));
      EXPECT_STREQ(view.lines()[0].text.GetText(), note.GetText());
    }
  }
}

TEST(PaneViewRunsTest, TheViewKeepsShowingTheSameLines) {
  CPaneView view;
  AddRuns(&view, 0, 3, 10);
  view.Layout(400, 5 * CPaneView::kLineHeight);
  view.ScrollToStart();
  view.ScrollLines(25);  // r2l5 in the top row
  // Starting run 3 finds 30 lines and drops the 10 of run 0, while the note adds one, so r2l5
  // moves from index 25 to 16 and the first visible line has to move with it.
  AddRuns(&view, 3, 1, 10);
  ASSERT_LT(view.first_visible_line(), static_cast<int32_t>(view.lines().size()));
  EXPECT_STREQ(view.lines()[static_cast<size_t>(view.first_visible_line())].text.GetText(), "r2l5");
}

}  // namespace
