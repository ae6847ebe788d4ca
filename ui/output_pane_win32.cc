/*
 * Shows the log as a child window: it keeps printed lines in view_, paints the visible ones into
 * an off-screen bitmap and copies that to the screen in one step. A new line goes from AddLine
 * through throttle_ either straight to a repaint or to a timer, whose OnTimer asks for it later;
 * OnPaint then tells throttle_ that it has drawn. Scroll bars, keys and the wheel move view_
 * first, then set the bars and repaint. OnSize makes the surface and bitmap that OnPaint needs,
 * and OnDestroy frees them.
 */
#include <windows.h>

#include <chrono>
#include <cstring>
#include <string>

#include "platform/text_encoding.h"
#include "platform/wide_text_win32.h"
#include "ui/output_pane.h"
#include "ui/pane_paint.h"

namespace {

// The timer that draws lines held back by the redraw throttle.
constexpr UINT_PTR kRedrawTimer = 1;
// The context menu's own command; the other is COutputPane::kCheckCommand.
constexpr UINT kCopyAllCommand = 1;
// The font and line height at 100 % (96 dots per inch).
constexpr int kFontHeight = 14;

// A steady clock does not jump when the system time is set, so the throttle's intervals stay
// right.
int64_t NowMilliseconds() {
  return std::chrono::duration_cast<std::chrono::milliseconds>(
             std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

// MulDiv rounds to the nearest whole number: 14 at 120 dpi is 17.5 and gives 18, at 144 dpi it
// gives 21. A dpi of 0 or less counts as 96.
int Scaled(int value, int dpi) { return ::MulDiv(value, dpi > 0 ? dpi : 96, 96); }

bool ControlDown() { return (::GetKeyState(VK_CONTROL) & 0x8000) != 0; }

// CP932 text as UTF-16; bytes that are not CP932 are shown as \xNN.
std::wstring WideForClipboard(const std::string& cp932) {
  std::wstring wide;
  if (platform::Cp932ToWide(cp932, &wide)) return wide;
  wide.clear();
  platform::Utf8ToWide(platform::Cp932ToUtf8ForDisplay(cp932), &wide);
  return wide;
}

// The log's font: character height 14 (a negative height matches the
// character, not the cell), fixed pitch, Shift_JIS.
const wchar_t kFontFace[] = L"\xFF2D\xFF33 \x30B4\x30B7\x30C3\x30AF";  // ＭＳ ゴシック

// A paint of the pane on the memory surface and the pane's scroll bars.
class CSurfaceCanvas : public IPaneCanvas {
 public:
  CSurfaceCanvas(HWND window, HDC surface) : window_(window), surface_(surface) {}

  void SetVerticalBar(const ScrollBarSetting& bar) override { SetBar(SB_VERT, bar); }
  void SetHorizontalBar(const ScrollBarSetting& bar) override { SetBar(SB_HORZ, bar); }
  void GetClientSize(int32_t* width, int32_t* height) override {
    RECT client;
    if (!::GetClientRect(window_, &client)) return;
    *width = client.right;
    *height = client.bottom;
  }
  void Fill(bool white, int32_t width, int32_t height) override {
    RECT rect = {0, 0, width, height};
    ::FillRect(surface_, &rect,
               static_cast<HBRUSH>(::GetStockObject(white ? WHITE_BRUSH : GRAY_BRUSH)));
  }
  // LogColour and COLORREF both keep red in the lowest byte, then green, then blue, so the number
  // passes unchanged. The result is the colour that was set before.
  uint32_t SetTextColour(uint32_t colour) override {
    return ::SetTextColor(surface_, static_cast<COLORREF>(colour));
  }
  void DrawText(int32_t x, int32_t y, const char* bytes, int32_t length) override {
    // The bytes are CP932 whatever the system's code page: drawn as UTF-16.
    std::wstring wide;
    if (!platform::Cp932ToWide(std::string(bytes, static_cast<size_t>(length)), &wide)) {
      ::TextOutA(surface_, x, y, bytes, length);
      return;
    }
    ::TextOutW(surface_, x, y, wide.c_str(), static_cast<int>(wide.size()));
  }

 private:
  // Showing or hiding a bar can change the client area, and the system then sends WM_SIZE before
  // ShowScrollBar returns. OnSize can therefore replace the bitmap in the middle of a paint; the
  // canvas stays valid because surface_ itself is kept.
  void SetBar(int which, const ScrollBarSetting& bar) {
    ::ShowScrollBar(window_, which, bar.shown ? TRUE : FALSE);
    if (!bar.shown) return;
    SCROLLINFO info = {};
    info.cbSize = sizeof(info);
    info.fMask = SIF_RANGE | SIF_PAGE | SIF_POS;
    info.nMin = bar.minimum;
    info.nMax = bar.maximum;
    // The page limits the position: with range 0 to 99 and page 37 the system clamps it to at most
    // 63.
    info.nPage = static_cast<UINT>(bar.page);
    info.nPos = bar.position;
    ::SetScrollInfo(window_, which, &info, TRUE);
  }

  HWND window_;
  HDC surface_;
};

// The line and page codes have the same values in both directions, so one switch serves both bars.
// The position in the high word is left alone, as it has only 16 bits; ReadBar fetches the full
// one, which a log of more than 65535 lines needs.
ScrollRequest RequestOf(MessageWord word) {
  switch (LOWORD(word)) {
    case SB_LINEUP:
      return ScrollRequest::kLineBack;
    case SB_LINEDOWN:
      return ScrollRequest::kLineForward;
    case SB_PAGEUP:
      return ScrollRequest::kPageBack;
    case SB_PAGEDOWN:
      return ScrollRequest::kPageForward;
    case SB_THUMBTRACK:
      return ScrollRequest::kThumbTrack;
    default:
      return ScrollRequest::kOther;
  }
}

// The bar's range, page and thumb-track position; all 0 for a bar that
// was never set (no bar yet), which keeps a scroll at 0.
ScrollBarReading ReadBar(HWND window, int which) {
  SCROLLINFO info = {};
  info.cbSize = sizeof(info);
  info.fMask = SIF_RANGE | SIF_PAGE | SIF_TRACKPOS;
  ScrollBarReading bar;
  if (!::GetScrollInfo(window, which, &info)) return bar;
  bar.minimum = info.nMin;
  bar.maximum = info.nMax;
  bar.page = static_cast<int32_t>(info.nPage);
  bar.track = info.nTrackPos;
  return bar;
}

void SetBarPosition(HWND window, int which, int32_t position) {
  SCROLLINFO info = {};
  info.cbSize = sizeof(info);
  info.fMask = SIF_POS;
  info.nPos = position;
  ::SetScrollInfo(window, which, &info, TRUE);
}

}  // namespace

COutputPane::COutputPane() = default;

COutputPane::~COutputPane() = default;

bool COutputPane::Create(InstanceHandle instance, WindowHandle parent, int dpi) {
  SetClassName(kClassName);
  SetCaption("");
  // Without a background brush the system erases nothing before a paint; OnPaint covers the client
  // area itself, which avoids flicker.
  class_description_.background = nullptr;
  class_description_.icon = nullptr;
  parent_ = parent;
  ex_style_ = WS_EX_CLIENTEDGE;
  style_ = WS_CHILD | WS_VISIBLE;
  RECT client = {};
  ::GetClientRect(parent, &client);
  left_ = 0;
  top_ = 0;
  width_ = client.right;
  height_ = client.bottom;
  GetPlacement().SetClientWidth(client.right);
  GetPlacement().SetClientHeight(client.bottom);
  if (!CBaseWindow::Create(instance)) return false;
  SetDpi(dpi);
  return true;
}

void COutputPane::SetDpi(int dpi) {
  // The line height and the font grow together, so that lines keep their
  // spacing and the columns (half a line high) their width.
  view_.SetLineHeight(Scaled(CPaneView::kLineHeight, dpi));
  // The old font can be deleted because OnPaint takes it out of the surface after each paint. If
  // the new one cannot be created font_ is null, and OnPaint draws with the surface's own font.
  if (font_ != nullptr) ::DeleteObject(font_);
  font_ = ::CreateFontW(-Scaled(kFontHeight, dpi), 0, 0, 0, 0, FALSE, FALSE, FALSE,
                        SHIFTJIS_CHARSET, OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY,
                        FIXED_PITCH, kFontFace);
  if (window_ != nullptr) ::InvalidateRect(window_, nullptr, FALSE);
}

void COutputPane::AddLine(const CString& text, int red, int green, int blue) {
  if (window_ == nullptr) return;
  view_.AddLine(text, red, green, blue);
  // A run prints far faster than a paint costs under some systems: the
  // lines of one interval are drawn together.
  const int64_t wait = throttle_.Changed(NowMilliseconds());
  // 0 asks for a paint now, a positive wait sets the timer, and a negative one does neither.
  if (wait == 0) ::InvalidateRect(window_, nullptr, FALSE);
  if (wait > 0) ::SetTimer(window_, kRedrawTimer, static_cast<UINT>(wait), nullptr);
}

void COutputPane::StartRun() {
  const int32_t before = static_cast<int32_t>(view_.lines().size());
  view_.StartRun();
  if (window_ != nullptr && static_cast<int32_t>(view_.lines().size()) != before) {
    ::InvalidateRect(window_, nullptr, FALSE);
  }
}

// A system timer repeats until it is killed, so it is stopped here and fires once for each wait.
MessageResult COutputPane::OnTimer(WindowHandle window, MessageWord timer, MessageLong) {
  if (timer != kRedrawTimer) return 0;
  ::KillTimer(window, kRedrawTimer);
  throttle_.Due();
  ::InvalidateRect(window, nullptr, FALSE);
  return 0;
}

// Does not ask throttle_, so scrolling is not held back while lines are being printed.
void COutputPane::ShowMovedView() {
  SetBarPosition(window_, SB_VERT, view_.first_visible_line());
  SetBarPosition(window_, SB_HORZ, view_.horizontal_position());
  ::InvalidateRect(window_, nullptr, FALSE);
}

bool COutputPane::HandleKey(MessageWord key) {
  if (window_ == nullptr) return false;
  const bool control = ControlDown();
  switch (key) {
    case VK_UP:
      view_.ScrollLines(-1);
      break;
    case VK_DOWN:
      view_.ScrollLines(1);
      break;
    case VK_PRIOR:
      view_.ScrollPages(-1);
      break;
    case VK_NEXT:
      view_.ScrollPages(1);
      break;
    case VK_HOME:
      view_.ScrollToStart();
      break;
    case VK_END:
      view_.ScrollToEnd();
      break;
    case VK_LEFT:
      view_.ScrollColumns(-1);
      break;
    case VK_RIGHT:
      view_.ScrollColumns(1);
      break;
    case 'A':
      return control;  // the log is always selected whole
    case 'C':
      if (!control) return false;
      CopyAll();
      return true;
    default:
      return false;
  }
  ShowMovedView();
  return true;
}

void COutputPane::HandleWheel(MessageWord word) {
  if (window_ == nullptr) return;
  // The turn is signed: a high word of 0xFF88 is 65416 unsigned but -120 here, one notch towards
  // the user.
  const int32_t delta = static_cast<short>(HIWORD(word));
  UINT lines = 3;
  if (!::SystemParametersInfoW(SPI_GETWHEELSCROLLLINES, 0, &lines, 0)) lines = 3;
  // WHEEL_PAGESCROLL is the largest UINT and would turn into -1 as int32_t, so it is handled
  // before the cast.
  if (lines == WHEEL_PAGESCROLL) {
    // A notch is a page: the sign of the turn is all that counts.
    view_.ScrollPages(delta > 0 ? -1 : delta < 0 ? 1 : 0);
  } else {
    view_.ScrollLines(WheelLines(delta, static_cast<int32_t>(lines), &wheel_remainder_));
  }
  ShowMovedView();
}

bool COutputPane::CopyAll() {
  if (window_ == nullptr) return false;
  const std::wstring text = WideForClipboard(view_.Text());
  // CF_UNICODETEXT ends with a null character, hence the + 1: two characters take 6 bytes. The
  // memory is filled before the clipboard is opened, so a failed allocation leaves the clipboard's
  // contents alone.
  const size_t bytes = (text.size() + 1) * sizeof(wchar_t);
  HGLOBAL memory = ::GlobalAlloc(GMEM_MOVEABLE, bytes);
  if (memory == nullptr) return false;
  void* target = ::GlobalLock(memory);
  if (target == nullptr) {
    ::GlobalFree(memory);
    return false;
  }
  std::memcpy(target, text.c_str(), bytes);
  ::GlobalUnlock(memory);
  if (!::OpenClipboard(window_)) {
    ::GlobalFree(memory);
    return false;
  }
  ::EmptyClipboard();
  // Once set, the memory belongs to the clipboard.
  const bool set = ::SetClipboardData(CF_UNICODETEXT, memory) != nullptr;
  ::CloseClipboard();
  // A block the clipboard refused still belongs to this method.
  if (!set) ::GlobalFree(memory);
  return set;
}

MessageResult COutputPane::OnKeyDown(WindowHandle window, MessageWord key, MessageLong value) {
  if (HandleKey(key)) return 0;
  return CBaseWindow::OnKeyDown(window, key, value);
}

MessageResult COutputPane::OnMouseWheel(WindowHandle, MessageWord word, MessageLong) {
  HandleWheel(word);
  return 0;
}

MessageResult COutputPane::OnRightUp(WindowHandle window, MessageWord, MessageLong value) {
  HMENU menu = ::CreatePopupMenu();
  if (menu == nullptr) return 0;
  ::AppendMenuW(menu, MF_STRING, kCopyAllCommand, L"\x3059\x3079\x3066\x30B3\x30D4\x30FC");  // すべてコピー
  ::AppendMenuW(menu, MF_STRING, kCheckCommand, L"\x30C1\x30A7\x30C3\x30AF");  // チェック
  ::AppendMenuW(menu, MF_STRING | (report_openable_ ? 0 : MF_GRAYED), kOpenReportCommand,
                L"\x30EC\x30DD\x30FC\x30C8\x3092\x958B\x304F");  // レポートを開く
  // The coordinates are signed; LOWORD alone would turn -1 into 65535.
  POINT at = {static_cast<short>(LOWORD(value)), static_cast<short>(HIWORD(value))};
  ::ClientToScreen(window, &at);
  // TPM_RETURNCMD makes the call return the chosen command instead of sending it, and 0 when the
  // menu is dismissed, so no command may be 0.
  const UINT chosen = static_cast<UINT>(::TrackPopupMenu(
      menu, TPM_RETURNCMD | TPM_RIGHTBUTTON | TPM_NONOTIFY, at.x, at.y, 0, window, nullptr));
  ::DestroyMenu(menu);
  if (chosen == kCopyAllCommand) CopyAll();
  if (chosen == kCheckCommand || chosen == kOpenReportCommand) {
    ::SendMessageW(::GetParent(window), WM_COMMAND, chosen, 0);
  }
  return 0;
}

void COutputPane::ReleaseBitmap() {
  if (bitmap_ == nullptr) return;
  // A bitmap cannot be deleted while it is selected into a device context, so the previous one
  // goes back first.
  if (surface_ != nullptr) ::SelectObject(surface_, previous_bitmap_);
  ::DeleteObject(bitmap_);
  bitmap_ = nullptr;
  previous_bitmap_ = nullptr;
}

MessageResult COutputPane::OnSize(WindowHandle window, MessageWord, MessageLong value) {
  const int width = LOWORD(value);
  const int height = HIWORD(value);
  HDC display = ::GetDC(window);
  if (surface_ == nullptr) surface_ = ::CreateCompatibleDC(display);
  ReleaseBitmap();
  if (surface_ != nullptr) {
    // Made for the display, not for surface_: a new memory context holds a 1 x 1 monochrome
    // bitmap, and a bitmap compatible with that would be monochrome too.
    bitmap_ = ::CreateCompatibleBitmap(display, width, height);
    if (bitmap_ != nullptr) {
      previous_bitmap_ = static_cast<HBITMAP>(::SelectObject(surface_, bitmap_));
    }
  }
  ::ReleaseDC(window, display);
  return 0;
}

MessageResult COutputPane::OnPaint(WindowHandle window, MessageWord, MessageLong) {
  PAINTSTRUCT paint;
  HDC target = ::BeginPaint(window, &paint);
  // Without a surface or bitmap nothing is drawn, but BeginPaint and EndPaint still run, or
  // WM_PAINT would keep coming.
  if (surface_ != nullptr && bitmap_ != nullptr) {
    HGDIOBJ previous_font = font_ != nullptr ? ::SelectObject(surface_, font_) : nullptr;
    RECT client = {};
    ::GetClientRect(window, &client);
    CSurfaceCanvas canvas(window, surface_);
    PaintPane(view_, client.right, client.bottom, canvas);
    throttle_.Drawn(NowMilliseconds());
    // A bar shown during the paint made the client area smaller.
    ::GetClientRect(window, &client);
    ::BitBlt(target, 0, 0, client.right, client.bottom, surface_, 0, 0, SRCCOPY);
    if (previous_font != nullptr) ::SelectObject(surface_, previous_font);
  }
  ::EndPaint(window, &paint);
  return 0;
}

// The system does not move the thumb by itself; the position the view settles on is written back
// to the bar.
MessageResult COutputPane::OnVScroll(WindowHandle window, MessageWord word, MessageLong) {
  const int32_t position = view_.ScrollVertical(RequestOf(word), ReadBar(window, SB_VERT));
  SetBarPosition(window, SB_VERT, position);
  ::InvalidateRect(window, nullptr, FALSE);
  return 0;
}

MessageResult COutputPane::OnHScroll(WindowHandle window, MessageWord word, MessageLong) {
  const int32_t position = view_.ScrollHorizontal(RequestOf(word), ReadBar(window, SB_HORZ));
  SetBarPosition(window, SB_HORZ, position);
  ::InvalidateRect(window, nullptr, FALSE);
  return 0;
}

// The bitmap leaves the surface before the surface is deleted. Clearing window_ turns later
// AddLine, key, wheel and copy calls into no-ops. The base handler is not called, as its quit
// message would end the program's loop.
MessageResult COutputPane::OnDestroy(WindowHandle window, MessageWord, MessageLong) {
  ::KillTimer(window, kRedrawTimer);
  ReleaseBitmap();
  if (font_ != nullptr) ::DeleteObject(font_);
  font_ = nullptr;
  if (surface_ != nullptr) ::DeleteDC(surface_);
  surface_ = nullptr;
  window_ = nullptr;
  view_.Clear();
  return 0;
}
