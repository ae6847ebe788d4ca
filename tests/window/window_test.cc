// The program window and its log pane on a real display (Wine under Xvfb):
// placement, classes and styles, what the pane draws and where, the scroll
// messages, closing, and the window base's own rules. The pixels are read
// back from the pane on the screen.
#include <gtest/gtest.h>
#include <windows.h>

#include <cstdlib>
#include <cstring>
#include <shellapi.h>
#include <shlobj.h>
#include <string>

#include "base/error_report.h"
#include "ui/base_window.h"
#include "ui/message_pump.h"
#include "ui/output_pane.h"
#include "ui/output_window.h"
#include "ui/output_window_frame.h"

namespace {

HWND FindFrame() { return ::FindWindowW(L"sonBinder", nullptr); }

HWND FindPane() {
  return ::FindWindowExW(FindFrame(), nullptr, L"DPOutputWindow_OutputWindow", nullptr);
}

COutputPane* PaneObject(HWND pane) {
  return reinterpret_cast<COutputPane*>(::GetWindowLongPtrW(pane, GWLP_USERDATA));
}

// The window classes stay registered after their windows are gone (the
// program makes one window of each, once): a test that made them removes
// them, so that the next test can register them again.
void UnregisterClasses() {
  ::UnregisterClassW(L"DPOutputWindow_OutputWindow", ::GetModuleHandleW(nullptr));
  ::UnregisterClassW(L"sonBinder", ::GetModuleHandleW(nullptr));
}

// Handles every pending message, paints included; false once the window
// was closed.
bool PumpPending() {
  for (int i = 0; i < 10000; ++i) {
    MSG message;
    if (!::PeekMessageW(&message, nullptr, 0, 0, PM_NOREMOVE)) return true;
    if (!PumpMessages()) return false;
  }
  return true;
}

// PumpPending, then again once the redraw interval has passed, so that
// lines and titles held back by the redraw throttle are drawn too.
bool PumpUntilIdle() {
  if (!PumpPending()) return false;
  ::Sleep(COutputPane::kRedrawMilliseconds + 20);
  return PumpPending();
}

// The pane's client area as it is on the screen, in 0xRRGGBB.
class CScreenPixels {
 public:
  explicit CScreenPixels(HWND pane) {
    RECT client;
    ::GetClientRect(pane, &client);
    width_ = client.right;
    height_ = client.bottom;
    HDC screen = ::GetDC(pane);
    HDC copy = ::CreateCompatibleDC(screen);
    BITMAPINFO info = {};
    info.bmiHeader.biSize = sizeof(info.bmiHeader);
    info.bmiHeader.biWidth = width_;
    info.bmiHeader.biHeight = -height_;
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    void* bits = nullptr;
    HBITMAP bitmap = ::CreateDIBSection(copy, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    HGDIOBJ old = ::SelectObject(copy, bitmap);
    ::BitBlt(copy, 0, 0, width_, height_, screen, 0, 0, SRCCOPY);
    ::GdiFlush();
    const uint32_t* pixels = static_cast<const uint32_t*>(bits);
    pixels_.assign(pixels, pixels + static_cast<size_t>(width_) * height_);
    ::SelectObject(copy, old);
    ::DeleteObject(bitmap);
    ::DeleteDC(copy);
    ::ReleaseDC(pane, screen);
  }
  uint32_t At(int x, int y) const {
    return pixels_[static_cast<size_t>(y) * width_ + x] & 0xFFFFFF;
  }
  // Pixels of the band of text row `row` (16 pixels from y = 2 + 16 * row)
  // within `tolerance` of colour 0xRRGGBB, over x from 0 to `right`.
  int CountNear(int row, uint32_t rgb, int right, int tolerance = 24) const {
    int count = 0;
    for (int y = 2 + 16 * row; y < 2 + 16 * row + 16 && y < height_; ++y) {
      for (int x = 0; x < right && x < width_; ++x) {
        const uint32_t p = At(x, y);
        if (std::abs(static_cast<int>(p >> 16) - static_cast<int>(rgb >> 16)) <= tolerance &&
            std::abs(static_cast<int>(p >> 8 & 0xFF) - static_cast<int>(rgb >> 8 & 0xFF)) <=
                tolerance &&
            std::abs(static_cast<int>(p & 0xFF) - static_cast<int>(rgb & 0xFF)) <= tolerance) {
          ++count;
        }
      }
    }
    return count;
  }
  int width() const { return width_; }
  int height() const { return height_; }

 private:
  int width_ = 0;
  int height_ = 0;
  std::vector<uint32_t> pixels_;
};

// A line's colour for line number i, distinct for the first 100 lines.
void ColourOf(int i, int* red, int* green, int* blue) {
  *red = (i * 37) % 200;
  *green = (i * 91) % 160;
  *blue = 40 + (i * 53) % 200;
}

uint32_t Rgb(int red, int green, int blue) {
  return static_cast<uint32_t>(red) << 16 | static_cast<uint32_t>(green) << 8 |
         static_cast<uint32_t>(blue);
}

class WindowTest : public testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(window_.Create(3));
    pane_ = FindPane();
    ASSERT_NE(pane_, nullptr);
    PumpUntilIdle();
  }
  void TearDown() override {
    window_.Close();
    PumpUntilIdle();
    UnregisterClasses();
  }
  // Lines "line NNN ####..." in the colours of ColourOf.
  void PrintLines(int count) {
    for (int i = 0; i < count; ++i) {
      int r, g, b;
      ColourOf(i, &r, &g, &b);
      char text[64];
      std::snprintf(text, sizeof(text), "line %03d ################", i);
      window_.Print(text, r, g, b);
    }
    PumpUntilIdle();
  }
  // The line drawn in text row `row`, found by its colour; -1 for none.
  int LineInRow(const CScreenPixels& pixels, int row, int lines) {
    for (int i = 0; i < lines; ++i) {
      int r, g, b;
      ColourOf(i, &r, &g, &b);
      if (pixels.CountNear(row, Rgb(r, g, b), 200, 6) > 30) return i;
    }
    return -1;
  }

  COutputWindow window_;
  HWND pane_ = nullptr;
};

TEST_F(WindowTest, FrameAndPaneHaveTheirClassesPlaceAndSize) {
  HWND frame = FindFrame();
  RECT outer;
  ASSERT_TRUE(::GetWindowRect(frame, &outer));
  EXPECT_EQ(outer.left, 290);
  EXPECT_EQ(outer.top, 0);
  RECT desktop;
  ::GetWindowRect(::GetDesktopWindow(), &desktop);
  RECT client;
  ::GetClientRect(frame, &client);
  EXPECT_EQ(client.right, 400);
  // The client area is as high as the work area less the frame (under Xvfb
  // the work area is the whole screen).
  EXPECT_LE(client.bottom, desktop.bottom);
  EXPECT_GE(client.bottom, desktop.bottom - 40);
  // The outer window ends at the bottom of the work area: a taskbar there
  // covers no row of the log and not its horizontal bar.
  RECT work;
  ASSERT_TRUE(::SystemParametersInfoW(SPI_GETWORKAREA, 0, &work, 0));
  EXPECT_EQ(outer.bottom, work.bottom);

  wchar_t caption[64] = {};
  ::GetWindowTextW(frame, caption, 64);
  EXPECT_EQ(std::wstring(caption), L"sonBinder");
  EXPECT_NE(::GetClassLongPtrW(frame, GCLP_HICON), 0) << "the program icon, resource 101";
  EXPECT_EQ(::GetClassLongPtrW(frame, GCLP_HBRBACKGROUND), 0);
  EXPECT_EQ(::GetWindowLongW(frame, GWL_EXSTYLE) & 0x300, 0x300);
  EXPECT_EQ(::GetWindowLongW(frame, GWL_STYLE) & 0xCF0000, 0xCF0000);

  RECT pane_client;
  ::GetClientRect(pane_, &pane_client);
  RECT pane_outer;
  ::GetWindowRect(pane_, &pane_outer);
  POINT origin = {0, 0};
  ::ClientToScreen(frame, &origin);
  EXPECT_EQ(pane_outer.left, origin.x);
  EXPECT_EQ(pane_outer.top, origin.y);
  EXPECT_EQ(pane_outer.right - pane_outer.left, 400);
  EXPECT_EQ(pane_outer.bottom - pane_outer.top, client.bottom);
  EXPECT_EQ(::GetWindowLongW(pane_, GWL_EXSTYLE), WS_EX_CLIENTEDGE);
  EXPECT_EQ(::GetWindowLongW(pane_, GWL_STYLE) & 0xFFFF0000, 0x50000000);
  EXPECT_EQ(::GetClassLongPtrW(pane_, GCLP_HBRBACKGROUND), 0);
}

TEST_F(WindowTest, PaneIsGrayWithoutLinesAndWhiteWithThem) {
  {
    CScreenPixels pixels(pane_);
    EXPECT_EQ(pixels.At(200, 300), 0x808080u);
    EXPECT_EQ(pixels.At(2, 2), 0x808080u);
  }
  PrintLine(window_, "*** se\\実行開始 ***", LogKind::kStage);
  PumpUntilIdle();
  CScreenPixels pixels(pane_);
  EXPECT_EQ(pixels.At(200, 300), 0xFFFFFFu);
  EXPECT_GT(pixels.CountNear(0, 0x2020E0, 200), 20) << "the blue line in row 0";
  EXPECT_EQ(pixels.CountNear(1, 0x2020E0, 400), 0) << "nothing in row 1";
}

TEST_F(WindowTest, JapaneseTextIsDrawnAtFixedPitchNotAsBoxes) {
  // Two lines of the same byte length: the kanji line is as wide as the
  // ASCII line (two columns per character), and its glyphs are not the
  // hollow boxes of a missing font (which have ink only on their edges).
  PrintLine(window_, "\x8E\xC0\x8D\x73\x8A\x4A\x8E\x6E", LogKind::kResult);  // 実行開始
  PrintLine(window_, "ABCDEFGH", LogKind::kResult);
  PumpUntilIdle();
  CScreenPixels pixels(pane_);
  auto ink_right = [&](int row) {
    int right = -1;
    for (int y = 2 + 16 * row; y < 18 + 16 * row; ++y) {
      for (int x = 0; x < 200; ++x) {
        if (pixels.At(x, y) != 0xFFFFFF) right = std::max(right, x);
      }
    }
    return right;
  };
  const int kanji_right = ink_right(0);
  const int ascii_right = ink_right(1);
  EXPECT_GT(kanji_right, 40);
  EXPECT_NEAR(kanji_right, ascii_right, 8) << "4 kanji are as wide as 8 ASCII characters";
  // 実 has ink in the middle of its cell; a box glyph has none there.
  int middle_ink = 0;
  for (int y = 6; y < 14; ++y) {
    for (int x = 4; x < 12; ++x) middle_ink += pixels.At(x, y) != 0xFFFFFF;
  }
  EXPECT_GT(middle_ink, 4);
}

TEST_F(WindowTest, VerticalBarAppearsOnceLinesFillTheRows) {
  CScreenPixels before(pane_);
  const int rows = before.height() / 16;
  PrintLines(rows - 1);
  EXPECT_EQ(::GetWindowLongW(pane_, GWL_STYLE) & WS_VSCROLL, 0);
  PrintLines(1);  // now as many lines as rows
  EXPECT_NE(::GetWindowLongW(pane_, GWL_STYLE) & WS_VSCROLL, 0);
  SCROLLINFO info = {};
  info.cbSize = sizeof(info);
  info.fMask = SIF_ALL;
  ASSERT_TRUE(::GetScrollInfo(pane_, SB_VERT, &info));
  EXPECT_EQ(info.nMin, 0);
  EXPECT_EQ(info.nMax, rows);
  EXPECT_EQ(static_cast<int>(info.nPage), rows);
  RECT client;
  ::GetClientRect(pane_, &client);
  EXPECT_LT(client.right, 400) << "the bar takes part of the width";
  EXPECT_EQ(::GetWindowLongW(pane_, GWL_STYLE) & WS_HSCROLL, 0);
}

TEST_F(WindowTest, ScrollMessagesMoveTheDrawnLines) {
  PrintLines(100);
  COutputPane* pane = PaneObject(pane_);
  ASSERT_NE(pane, nullptr);
  const int page = pane->view().visible_lines();
  ASSERT_GT(page, 10);
  // The view followed the printed lines; Home takes it to the first one.
  ::SendMessageW(FindFrame(), WM_KEYDOWN, VK_HOME, 0);
  PumpUntilIdle();
  EXPECT_EQ(LineInRow(CScreenPixels(pane_), 0, 100), 0);
  EXPECT_EQ(LineInRow(CScreenPixels(pane_), 5, 100), 5);

  ::SendMessageW(pane_, WM_VSCROLL, SB_LINEUP, 0);
  PumpUntilIdle();
  EXPECT_EQ(pane->view().first_visible_line(), 0);

  for (int i = 0; i < 3; ++i) ::SendMessageW(pane_, WM_VSCROLL, SB_LINEDOWN, 0);
  PumpUntilIdle();
  EXPECT_EQ(pane->view().first_visible_line(), 3);
  EXPECT_EQ(LineInRow(CScreenPixels(pane_), 0, 100), 3);
  EXPECT_EQ(LineInRow(CScreenPixels(pane_), 2, 100), 5);

  ::SendMessageW(pane_, WM_VSCROLL, SB_PAGEDOWN, 0);
  PumpUntilIdle();
  EXPECT_EQ(pane->view().first_visible_line(), 3 + page);
  EXPECT_EQ(LineInRow(CScreenPixels(pane_), 0, 100), 3 + page);

  ::SendMessageW(pane_, WM_VSCROLL, SB_PAGEUP, 0);
  ::SendMessageW(pane_, WM_VSCROLL, SB_ENDSCROLL, 0);  // changes nothing
  PumpUntilIdle();
  EXPECT_EQ(pane->view().first_visible_line(), 3);

  // Thumb tracking takes the bar's track position, read from the system.
  SCROLLINFO info = {};
  info.cbSize = sizeof(info);
  info.fMask = SIF_POS;
  info.nPos = 60;
  ::SetScrollInfo(pane_, SB_VERT, &info, FALSE);
  info.fMask = SIF_TRACKPOS;
  ::GetScrollInfo(pane_, SB_VERT, &info);
  const int track = info.nTrackPos;
  EXPECT_GT(track, 3) << "the thumb moved to 60 (or as far as the page allows)";
  ::SendMessageW(pane_, WM_VSCROLL, SB_THUMBTRACK, 0);
  PumpUntilIdle();
  EXPECT_EQ(pane->view().first_visible_line(), track);
  EXPECT_EQ(LineInRow(CScreenPixels(pane_), 0, 100), track);

  // Line-down stops at the line count, where no line is left in view.
  for (int i = 0; i < 150; ++i) ::SendMessageW(pane_, WM_VSCROLL, SB_LINEDOWN, 0);
  PumpUntilIdle();
  EXPECT_EQ(pane->view().first_visible_line(), 100);
  CScreenPixels empty(pane_);
  EXPECT_EQ(LineInRow(empty, 0, 100), -1);
  EXPECT_EQ(empty.At(100, 10), 0xFFFFFFu) << "white: the pane holds lines";
}

TEST_F(WindowTest, HorizontalBarAndPositionShiftTheLines) {
  PrintLine(window_, std::string(120, 'M').c_str(), LogKind::kProblem);
  PumpUntilIdle();
  EXPECT_NE(::GetWindowLongW(pane_, GWL_STYLE) & WS_HSCROLL, 0);
  COutputPane* pane = PaneObject(pane_);
  auto first_ink = [&] {
    CScreenPixels pixels(pane_);
    for (int x = 0; x < pixels.width(); ++x) {
      for (int y = 2; y < 18; ++y) {
        if (pixels.At(x, y) != 0xFFFFFF) return x;
      }
    }
    return -1;
  };
  const int unshifted = first_ink();
  for (int i = 0; i < 3; ++i) ::SendMessageW(pane_, WM_HSCROLL, SB_LINERIGHT, 0);
  PumpUntilIdle();
  EXPECT_EQ(pane->view().horizontal_position(), 3);
  EXPECT_EQ(pane->view().LineX(), -22);
  // Drawn 24 pixels further left; the glyphs keep their shape, so the
  // first ink of the shifted line lies within one character of x = 0.
  const int shifted = first_ink();
  EXPECT_GE(unshifted, 2);
  EXPECT_LE(shifted, 8);
}

TEST_F(WindowTest, NewLinesBelowTheViewDoNotMoveItOnceScrolledUp) {
  PrintLines(60);
  ::SendMessageW(FindFrame(), WM_KEYDOWN, VK_HOME, 0);
  for (int i = 60; i < 100; ++i) {
    char text[64];
    std::snprintf(text, sizeof(text), "line %03d ################", i);
    int r, g, b;
    ColourOf(i, &r, &g, &b);
    window_.Print(text, r, g, b);
  }
  PumpUntilIdle();
  COutputPane* pane = PaneObject(pane_);
  EXPECT_EQ(pane->view().first_visible_line(), 0);
  EXPECT_FALSE(pane->view().follows_end());
  SCROLLINFO info = {};
  info.cbSize = sizeof(info);
  info.fMask = SIF_POS | SIF_RANGE;
  ::GetScrollInfo(pane_, SB_VERT, &info);
  EXPECT_EQ(info.nPos, 0);
  EXPECT_EQ(info.nMax, 100);
  EXPECT_EQ(LineInRow(CScreenPixels(pane_), 0, 100), 0);
}

// While the last line is in view, printed lines keep it there: the newest
// line is drawn in the bottom row.
TEST_F(WindowTest, ViewFollowsNewLinesWhileTheLastLineIsInView) {
  COutputPane* pane = PaneObject(pane_);
  PrintLines(100);
  const int rows = pane->view().visible_lines();
  EXPECT_TRUE(pane->view().follows_end());
  EXPECT_EQ(pane->view().first_visible_line(), 100 - rows);
  EXPECT_EQ(LineInRow(CScreenPixels(pane_), rows - 1, 100), 99);
  SCROLLINFO info = {};
  info.cbSize = sizeof(info);
  info.fMask = SIF_POS;
  ::GetScrollInfo(pane_, SB_VERT, &info);
  EXPECT_EQ(info.nPos, 100 - rows) << "the bar shows the view at the end";
}

// Input -> the first visible line, on 100 lines: keys posted to the program
// window (as the system sends them to the focused window) and wheel turns
// posted to the pane, each from where the one before left the view.
TEST_F(WindowTest, KeysAndWheelMoveTheViewByTheTable) {
  PrintLines(100);
  COutputPane* pane = PaneObject(pane_);
  const int rows = pane->view().visible_lines();
  const int end = 100 - rows;
  UINT per_notch = 3;
  ::SystemParametersInfoW(SPI_GETWHEELSCROLLLINES, 0, &per_notch, 0);
  ASSERT_GT(per_notch, 0u);
  ASSERT_LT(per_notch, 20u);
  const int notch = static_cast<int>(per_notch);
  struct Case {
    const char* input;
    UINT message;  // WM_KEYDOWN to the window, WM_MOUSEWHEEL to the pane
    int value;     // the key, or the wheel's delta
    int expected;
  };
  const Case cases[] = {
      {"Home", WM_KEYDOWN, VK_HOME, 0},
      {"Up at the top", WM_KEYDOWN, VK_UP, 0},
      {"Down", WM_KEYDOWN, VK_DOWN, 1},
      {"Down", WM_KEYDOWN, VK_DOWN, 2},
      {"Page Down", WM_KEYDOWN, VK_NEXT, 2 + rows},
      {"Page Up", WM_KEYDOWN, VK_PRIOR, 2},
      {"Up", WM_KEYDOWN, VK_UP, 1},
      {"wheel one notch down", WM_MOUSEWHEEL, -120, 1 + notch},
      {"wheel two notches down", WM_MOUSEWHEEL, -240, 1 + 3 * notch},
      {"wheel one notch up", WM_MOUSEWHEEL, 120, 1 + 2 * notch},
      {"wheel half a notch up, twice", WM_MOUSEWHEEL, 60, 1 + notch},
      {"End", WM_KEYDOWN, VK_END, end},
      {"Down at the end", WM_KEYDOWN, VK_DOWN, end},
      {"wheel down at the end", WM_MOUSEWHEEL, -120, end},
      {"Page Up", WM_KEYDOWN, VK_PRIOR, end - rows},
  };
  for (const Case& c : cases) {
    if (c.message == WM_KEYDOWN) {
      ::PostMessageW(FindFrame(), WM_KEYDOWN, static_cast<WPARAM>(c.value), 0);
    } else {
      POINT at = {100, 100};
      ::ClientToScreen(pane_, &at);
      ::PostMessageW(pane_, WM_MOUSEWHEEL, MAKEWPARAM(0, static_cast<short>(c.value)),
                     MAKELPARAM(at.x, at.y));
      if (c.value == 60) {
        ::PostMessageW(pane_, WM_MOUSEWHEEL, MAKEWPARAM(0, 60), MAKELPARAM(at.x, at.y));
      }
    }
    PumpUntilIdle();
    EXPECT_EQ(pane->view().first_visible_line(), c.expected) << c.input;
    EXPECT_EQ(LineInRow(CScreenPixels(pane_), 0, 100), c.expected) << c.input << ": drawn";
  }
  // Right and Left move the columns of a line wider than the pane.
  window_.Print(std::string(120, 'M').c_str(), 255, 0, 0);
  ::PostMessageW(FindFrame(), WM_KEYDOWN, VK_RIGHT, 0);
  ::PostMessageW(FindFrame(), WM_KEYDOWN, VK_RIGHT, 0);
  ::PostMessageW(FindFrame(), WM_KEYDOWN, VK_LEFT, 0);
  PumpUntilIdle();
  EXPECT_EQ(pane->view().horizontal_position(), 1);
}

// The text that Ctrl+C and the context menu put on the clipboard: every
// line as UTF-16, each ending in CR LF.
TEST_F(WindowTest, CopyPutsTheWholeLogOnTheClipboard) {
  window_.Print("*** se\\\x8E\xC0\x8D\x73\x8A\x4A\x8E\x6E ***", 32, 32, 224);  // 実行開始
  window_.Print("00:[a.ogg(00001)]", 32, 32, 32);
  window_.Print("[se\\]\x82\xC9wav", 255, 0, 0);  // に
  PumpUntilIdle();
  ASSERT_TRUE(PaneObject(pane_)->CopyAll());
  ASSERT_TRUE(::OpenClipboard(nullptr));
  HANDLE data = ::GetClipboardData(CF_UNICODETEXT);
  ASSERT_NE(data, nullptr);
  const std::wstring text = static_cast<const wchar_t*>(::GlobalLock(data));
  ::GlobalUnlock(data);
  ::CloseClipboard();
  EXPECT_EQ(text, L"*** se\\\x5B9F\x884C\x958B\x59CB ***\r\n00:[a.ogg(00001)]\r\n[se\\]\x306Bwav\r\n");
}

// A message box's text stays in the log as a red line after the box.
TEST_F(WindowTest, MessageBoxTextIsARedLineInTheLog) {
  testing::internal::CaptureStderr();
  ErrorBox("[%s]\x83\x74\x83\x40\x83\x43\x83\x8B", "a.wav");  // ファイル
  testing::internal::GetCapturedStderr();
  PumpUntilIdle();
  const std::vector<LogLine>& lines = PaneObject(pane_)->view().lines();
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_EQ(std::string(lines[0].text.GetText()), "[a.wav]\x83\x74\x83\x40\x83\x43\x83\x8B");
  EXPECT_EQ(lines[0].colour, 0x0000FFu);
  EXPECT_GT(CScreenPixels(pane_).CountNear(0, 0xFF0000, 300), 20);
}

// The files of a drop as the shell hands them over: a DROPFILES header and
// the zero-terminated UTF-16 names, ending in an empty one.
HGLOBAL DropOf(const std::wstring& path) {
  const size_t bytes = sizeof(DROPFILES) + (path.size() + 2) * sizeof(wchar_t);
  HGLOBAL memory = ::GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, bytes);
  DROPFILES* drop = static_cast<DROPFILES*>(::GlobalLock(memory));
  drop->pFiles = sizeof(DROPFILES);
  drop->fWide = TRUE;
  std::memcpy(reinterpret_cast<char*>(drop) + sizeof(DROPFILES), path.c_str(),
              path.size() * sizeof(wchar_t));
  ::GlobalUnlock(memory);
  return memory;
}

// F5 and a dropped script ask for another run once the run has ended, and
// nothing while it is going; a dropped folder stands for its Dir.hed.
TEST_F(WindowTest, F5AndDroppedScriptsAskForARunOnlyAfterTheRun) {
  HWND frame = FindFrame();
  EXPECT_NE(::GetWindowLongW(frame, GWL_EXSTYLE) & WS_EX_ACCEPTFILES, 0);
  std::string path = "unchanged";
  ::PostMessageW(frame, WM_KEYDOWN, VK_F5, 0);
  PumpUntilIdle();
  EXPECT_FALSE(window_.TakeRunRequest(&path)) << "a window starts as running";

  window_.EndRun("sonBinder: Dir.hed \x8A\xAE\x97\xB9", StepResult::kDone);  // 完了
  PumpUntilIdle();
  wchar_t title[64] = {};
  ::GetWindowTextW(frame, title, 64);
  EXPECT_EQ(std::wstring(title), L"sonBinder: Dir.hed \x5B8C\x4E86");
  ::PostMessageW(frame, WM_KEYDOWN, VK_F5, 0);
  PumpUntilIdle();
  EXPECT_TRUE(window_.TakeRunRequest(&path));
  EXPECT_EQ(path, "") << "F5: the same project";
  EXPECT_FALSE(window_.TakeRunRequest(&path)) << "one request, taken once";

  // A folder: its Dir.hed. The test's current folder is a real folder.
  wchar_t folder[MAX_PATH] = {};
  ::GetCurrentDirectoryW(MAX_PATH, folder);
  ::SendMessageW(frame, WM_DROPFILES, reinterpret_cast<WPARAM>(DropOf(folder)), 0);
  ASSERT_TRUE(window_.TakeRunRequest(&path));
  std::wstring wide(folder);
  std::string narrow(wide.begin(), wide.end());  // the test folder's name is ASCII
  EXPECT_EQ(path, narrow + (narrow.back() == '\\' ? "" : "\\") + "Dir.hed");
  ::SendMessageW(frame, WM_DROPFILES, reinterpret_cast<WPARAM>(DropOf(L"C:\\p\\Other.hed")), 0);
  ASSERT_TRUE(window_.TakeRunRequest(&path));
  EXPECT_EQ(path, "C:\\p\\Other.hed");

  window_.BeginRun();
  ::SendMessageW(frame, WM_DROPFILES, reinterpret_cast<WPARAM>(DropOf(L"C:\\p\\Dir.hed")), 0);
  ::PostMessageW(frame, WM_KEYDOWN, VK_F5, 0);
  PumpUntilIdle();
  EXPECT_FALSE(window_.TakeRunRequest(&path)) << "nothing while a run is going";
}

// Holds or lets go of Shift in the thread's key state, which the window's
// key handler reads (a posted key carries none).
void HoldShift(bool held) {
  BYTE state[256] = {};
  ::GetKeyboardState(state);
  state[VK_SHIFT] = held ? 0x80 : 0;
  ::SetKeyboardState(state);
}

// The kind of request each way of asking makes: Shift+F5 and the context
// menu's command check the same project, F5 and a drop run; none while a
// run is going.
TEST_F(WindowTest, ShiftF5AndTheMenuAskForACheckF5AndDropsForARun) {
  HWND frame = FindFrame();
  window_.EndRun("sonBinder: Dir.hed", StepResult::kDone);
  const struct {
    const char* how;
    bool shift;
    UINT message;  // WM_KEYDOWN (F5), WM_COMMAND (the menu) or WM_DROPFILES
    RunKind kind;
    const char* path;
  } cases[] = {
      {"Shift+F5", true, WM_KEYDOWN, RunKind::kCheck, ""},
      {"F5", false, WM_KEYDOWN, RunKind::kRun, ""},
      {"the menu's チェック", false, WM_COMMAND, RunKind::kCheck, ""},
      {"a drop after a check", false, WM_DROPFILES, RunKind::kRun, "C:\\p\\Other.hed"},
      {"the menu with Shift held", true, WM_COMMAND, RunKind::kCheck, ""},
  };
  for (const auto& c : cases) {
    HoldShift(c.shift);
    if (c.message == WM_KEYDOWN) {
      ::SendMessageW(frame, WM_KEYDOWN, VK_F5, 0);
    } else if (c.message == WM_COMMAND) {
      ::SendMessageW(frame, WM_COMMAND, COutputPane::kCheckCommand, 0);
    } else {
      ::SendMessageW(frame, WM_DROPFILES, reinterpret_cast<WPARAM>(DropOf(L"C:\\p\\Other.hed")), 0);
    }
    HoldShift(false);
    std::string path = "unchanged";
    RunKind kind = c.kind == RunKind::kRun ? RunKind::kCheck : RunKind::kRun;
    ASSERT_TRUE(window_.TakeRunRequest(&path, &kind)) << c.how;
    EXPECT_EQ(kind, c.kind) << c.how;
    EXPECT_EQ(path, c.path) << c.how;
    EXPECT_FALSE(window_.TakeRunRequest(&path, &kind)) << c.how << ": taken once";
  }
  window_.BeginRun();
  HoldShift(true);
  ::SendMessageW(frame, WM_KEYDOWN, VK_F5, 0);
  HoldShift(false);
  ::SendMessageW(frame, WM_COMMAND, COutputPane::kCheckCommand, 0);
  std::string path;
  EXPECT_FALSE(window_.TakeRunRequest(&path)) << "no check while a run is going";
}

// A problem's detail (the place in the script) is a red line of the log,
// without a box.
TEST_F(WindowTest, ProblemDetailIsARedLineWithoutABox) {
  testing::internal::CaptureStderr();
  ProblemDetail("[%s]1\x8D\x73\x96\xDA", "Dir.hed");  // 行目
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "") << "nothing besides the log";
  PumpUntilIdle();
  const std::vector<LogLine>& lines = PaneObject(pane_)->view().lines();
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_EQ(std::string(lines[0].text.GetText()), "[Dir.hed]1\x8D\x73\x96\xDA");
  EXPECT_EQ(lines[0].colour, 0x0000FFu);
}

// A dropped file that is neither a script nor a folder is refused with a
// message (a red line in the log too) and asks for nothing: F5 then runs
// the last project again, not the file.
TEST_F(WindowTest, ADroppedFileThatIsNoScriptIsRefused) {
  HWND frame = FindFrame();
  window_.EndRun("sonBinder: p\\Dir.hed \x8A\xAE\x97\xB9", StepResult::kDone);
  std::string path = "unchanged";
  testing::internal::CaptureStderr();
  ::SendMessageW(frame, WM_DROPFILES, reinterpret_cast<WPARAM>(DropOf(L"C:\\p\\notes.txt")), 0);
  const std::string shown = testing::internal::GetCapturedStderr();
  EXPECT_EQ(
      shown,
      u8"[sonBinder] [C:\\p\\notes.txt]はリンクスクリプト(*.hed)でもフォルダでもありません\n");
  EXPECT_FALSE(window_.TakeRunRequest(&path)) << "a refused file asks for no run";
  PumpUntilIdle();
  const std::vector<LogLine>& lines = PaneObject(pane_)->view().lines();
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_EQ(lines[0].colour, 0x0000FFu) << "red";
  ::PostMessageW(frame, WM_KEYDOWN, VK_F5, 0);
  PumpUntilIdle();
  ASSERT_TRUE(window_.TakeRunRequest(&path));
  EXPECT_EQ(path, "") << "F5: the last project, not the file";
}

// The title follows the row's files with the share done, and the taskbar
// button shows the files, then the link, then the outcome.
TEST_F(WindowTest, TitleAndTaskbarFollowTheRun) {
  HWND frame = FindFrame();
  COutputWindowFrame* object = static_cast<COutputWindowFrame*>(
      reinterpret_cast<CBaseWindow*>(::GetWindowLongPtrW(frame, GWLP_USERDATA)));
  ASSERT_NE(object, nullptr);
  auto title = [&] {
    wchar_t text[256] = {};
    ::GetWindowTextW(frame, text, 256);
    return std::wstring(text);
  };
  window_.BeginRun();
  window_.SetFileStatus("sonBinder: se\\ 116/300 s0233.wav", 116, 300);
  PumpUntilIdle();
  EXPECT_EQ(title(), L"sonBinder: se\\ 116/300 s0233.wav (38%)");
  EXPECT_EQ(object->taskbar().shown().state, TaskbarState::kNormal);
  EXPECT_EQ(object->taskbar().shown().done, 116u);
  EXPECT_EQ(object->taskbar().shown().total, 300u);
  // The link's title keeps its own form; the button shows its share.
  window_.SetTitle("sonBinder[58:se\\ogg\\s0174.ogg:benchWA.qpk]");
  window_.SetProgress(58, "se\\ogg\\s0174.ogg", "benchWA.qpk");
  PumpUntilIdle();
  EXPECT_EQ(title(), L"sonBinder[58:se\\ogg\\s0174.ogg:benchWA.qpk]");
  EXPECT_EQ(object->taskbar().shown().done, 58u);
  EXPECT_EQ(object->taskbar().shown().total, 100u);
  // The system says the button exists (as the shell does once it is
  // shown): the taskbar object is taken where the system has one, and what
  // is shown stays.
  ASSERT_NE(CTaskbarButton::CreatedMessage(), 0u);
  ::SendMessageW(frame, CTaskbarButton::CreatedMessage(), 0, 0);
  EXPECT_TRUE(object->taskbar().attached()) << "the system's taskbar object (Wine has one)";
  EXPECT_EQ(object->taskbar().shown().done, 58u);
  window_.EndRun("sonBinder: p\\Dir.hed \x8E\xB8\x94\x73", StepResult::kFailed);  // 失敗
  EXPECT_EQ(object->taskbar().shown().state, TaskbarState::kError);
  EXPECT_EQ(title(), L"sonBinder: p\\Dir.hed \x5931\x6557");
  window_.BeginRun();
  PumpUntilIdle();
  EXPECT_EQ(object->taskbar().shown().state, TaskbarState::kIndeterminate);
  window_.EndRun("sonBinder: p\\Dir.hed \x8A\xAE\x97\xB9", StepResult::kDone);
  EXPECT_EQ(object->taskbar().shown().state, TaskbarState::kNone);
}

TEST_F(WindowTest, QuietKeepsProblemLinesAndTheSummaryEndsTheLog) {
  window_.SetQuiet(true);
  PrintLine(window_, "*** se\\実行開始 ***", LogKind::kStage);
  PrintLine(window_, "00:[a.ogg(00001)] category(01)", LogKind::kResult);
  PrintLine(window_, "[se\\]にwavファイルがありません", LogKind::kProblem);
  window_.SetStatus("sonBinder: table");
  window_.ShowSummary("files 2\nvolumes 1\n");
  PumpUntilIdle();
  const std::vector<LogLine>& lines = PaneObject(pane_)->view().lines();
  ASSERT_EQ(lines.size(), 3u);
  EXPECT_EQ(lines[0].colour, 0x0000FFu);
  EXPECT_EQ(std::string(lines[1].text.GetText()), "files 2");
  EXPECT_EQ(std::string(lines[2].text.GetText()), "volumes 1");
  // The window has no status line: the status is its title.
  wchar_t title[64] = {};
  ::GetWindowTextW(FindFrame(), title, 64);
  EXPECT_EQ(std::wstring(title), L"sonBinder: table");
  CScreenPixels pixels(pane_);
  EXPECT_GT(pixels.CountNear(0, 0xFF0000, 300), 20) << "the red line in row 0";
}

// A run that waits for another run on its folder says so in the window
// too, quiet or not: otherwise the user sees an empty gray window.
TEST_F(WindowTest, NoticeIsALineAtTheEndOfTheLog) {
  window_.SetQuiet(true);
  window_.ShowNotice("別のsonBinderがこのフォルダで実行中です。終了を待っています");
  PumpUntilIdle();
  const std::vector<LogLine>& lines = PaneObject(pane_)->view().lines();
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_EQ(std::string(lines[0].text.GetText()),
            "別のsonBinderがこのフォルダで実行中です。終了を待っています");
  EXPECT_EQ(lines[0].colour, 0xE02020u);
}

TEST(WindowCloseTest, ClosingQuitsOnceAndLaterPrintsAndTitlesDoNothing) {
  COutputWindow window;
  ASSERT_TRUE(window.Create(3));
  window.Print("one", 0, 0, 0);
  window.SetTitle("sonBinder[50:a:b]");
  PumpUntilIdle();
  HWND frame = FindFrame();
  wchar_t title[64] = {};
  ::GetWindowTextW(frame, title, 64);
  EXPECT_EQ(std::wstring(title), L"sonBinder[50:a:b]");
  COutputPane* pane = PaneObject(FindPane());
  ASSERT_NE(pane, nullptr);

  ::PostMessageW(frame, WM_CLOSE, 0, 0);
  int falses = 0;
  for (int i = 0; i < 200; ++i) falses += PumpMessages() ? 0 : 1;
  EXPECT_EQ(falses, 1) << "the quit request is taken exactly once";
  EXPECT_FALSE(::IsWindow(frame));
  EXPECT_EQ(pane->GetHandle(), nullptr) << "the pane forgot its window";
  EXPECT_TRUE(pane->view().lines().empty());
  window.Print("after", 0, 0, 0);
  window.SetTitle("after");
  EXPECT_TRUE(pane->view().lines().empty());
  // A summary after the close goes to standard error.
  testing::internal::CaptureStderr();
  window.ShowSummary("files 1\n");
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "files 1\n");
  EXPECT_TRUE(PumpMessages());
  UnregisterClasses();
}

// A base window that counts the size-limits messages its handler saw.
class CCountingWindow : public CBaseWindow {
 public:
  CCountingWindow(const char* name, int left) {
    SetClassName(name);
    SetCaption(name);
    left_ = left;
    top_ = 10;
    width_ = 200;
    height_ = 100;
  }
  ~CCountingWindow() override {
    if (window_ != nullptr && ::IsWindow(window_)) ::DestroyWindow(window_);
  }
  int size_limit_calls = 0;

 protected:
  MessageResult OnSizeLimits(WindowHandle w, MessageWord p, MessageLong l) override {
    ++size_limit_calls;
    return CBaseWindow::OnSizeLimits(w, p, l);
  }
  MessageResult OnDestroy(WindowHandle, MessageWord, MessageLong) override { return 0; }
};

TEST(BaseWindowTest, MessagesBeforeTheCreationMessageTouchNoObject) {
  CCountingWindow window("sonBinderTestWindowA", 10);
  ASSERT_TRUE(window.Create(::GetModuleHandleW(nullptr)));
  // The size limits are asked before the non-client creation message: that
  // one reached the default processing, not the (not yet attached) object.
  EXPECT_EQ(window.size_limit_calls, 0);
  EXPECT_EQ(reinterpret_cast<CBaseWindow*>(::GetWindowLongPtrW(window.GetHandle(), GWLP_USERDATA)),
            &window);
}

TEST(BaseWindowTest, SecondWindowOfATakenClassNameFails) {
  CCountingWindow first("sonBinderTestWindowB", 10);
  ASSERT_TRUE(first.Create(::GetModuleHandleW(nullptr)));
  CCountingWindow second("sonBinderTestWindowB", 30);
  testing::internal::CaptureStderr();
  EXPECT_FALSE(second.Create(::GetModuleHandleW(nullptr)));
  const std::string shown = testing::internal::GetCapturedStderr();
  EXPECT_EQ(second.GetHandle(), nullptr);
  EXPECT_NE(shown.find("[sonBinder]"), std::string::npos) << shown;
  EXPECT_GT(shown.size(), std::string("[sonBinder] \n").size()) << "the system's text is shown";
}

TEST(WindowCreationTest, APaneThatCannotBeCreatedFailsTheWindowWithBothMessages) {
  // Another window class under the pane's name: the pane's registration
  // fails, then the program window's creation.
  WNDCLASSEXW taken = {};
  taken.cbSize = sizeof(taken);
  taken.lpfnWndProc = ::DefWindowProcW;
  taken.hInstance = ::GetModuleHandleW(nullptr);
  taken.lpszClassName = L"DPOutputWindow_OutputWindow";
  ASSERT_NE(::RegisterClassExW(&taken), 0);
  {
    COutputWindow window;
    testing::internal::CaptureStderr();
    EXPECT_FALSE(window.Create(3));
    const std::string shown = testing::internal::GetCapturedStderr();
    // In UTF-8: the pane's message after the system's text of each failure.
    const size_t pane = shown.find(u8"OutputWindowの生成に失敗しました");
    ASSERT_NE(pane, std::string::npos) << shown;
    EXPECT_NE(shown.find("[sonBinder]"), std::string::npos);
    EXPECT_GT(shown.rfind("[sonBinder]"), pane) << "the window's own failure follows: " << shown;
    EXPECT_EQ(FindFrame(), nullptr);
    window.Print("nothing", 0, 0, 0);  // no window: nothing, no failure
  }
  UnregisterClasses();
}

TEST(ErrorReportTest, SystemTextIsShownAsItIsNotAsAFormat) {
  // The system's text for ERROR_BAD_EXE_FORMAT holds the insert "%1".
  testing::internal::CaptureStderr();  // sets the last error itself
  ::SetLastError(ERROR_BAD_EXE_FORMAT);
  ShowLastError();
  const std::string shown = testing::internal::GetCapturedStderr();
  EXPECT_EQ(shown.rfind("[sonBinder] ", 0), 0u) << shown;
  EXPECT_NE(shown.find("%1"), std::string::npos) << shown;
  testing::internal::CaptureStderr();
  EXPECT_FALSE(ErrorBox("ドライブ名がありません"));
  EXPECT_EQ(testing::internal::GetCapturedStderr(), u8"[sonBinder] ドライブ名がありません\n");
}

TEST(BaseWindowTest, FitClientSizeMovesAWindowLeftOfTheScreenToLeftZero) {
  CCountingWindow window("sonBinderTestWindowC", -8);
  ASSERT_TRUE(window.Create(::GetModuleHandleW(nullptr)));
  window.GetPlacement().SetClientWidth(300);
  window.GetPlacement().SetClientHeight(150);
  window.FitClientSize();
  RECT outer;
  RECT client;
  ::GetWindowRect(window.GetHandle(), &outer);
  ::GetClientRect(window.GetHandle(), &client);
  EXPECT_EQ(outer.left, 0);
  EXPECT_EQ(outer.top, 10);
  EXPECT_EQ(client.right, 300);
  EXPECT_EQ(client.bottom, 150);
}

}  // namespace
