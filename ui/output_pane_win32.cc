#include <windows.h>

#include <string>

#include "platform/wide_text_win32.h"
#include "ui/output_pane.h"
#include "ui/pane_paint.h"

namespace {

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
  void SetBar(int which, const ScrollBarSetting& bar) {
    ::ShowScrollBar(window_, which, bar.shown ? TRUE : FALSE);
    if (!bar.shown) return;
    SCROLLINFO info = {};
    info.cbSize = sizeof(info);
    info.fMask = SIF_RANGE | SIF_PAGE | SIF_POS;
    info.nMin = bar.minimum;
    info.nMax = bar.maximum;
    info.nPage = static_cast<UINT>(bar.page);
    info.nPos = bar.position;
    ::SetScrollInfo(window_, which, &info, TRUE);
  }

  HWND window_;
  HDC surface_;
};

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

bool COutputPane::Create(InstanceHandle instance, WindowHandle parent) {
  SetClassName(kClassName);
  SetCaption("");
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
  view_.SetLineHeight(CPaneView::kLineHeight);
  font_ = ::CreateFontW(-14, 0, 0, 0, 0, FALSE, FALSE, FALSE, SHIFTJIS_CHARSET, OUT_DEFAULT_PRECIS,
                        CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY, FIXED_PITCH, kFontFace);
  return true;
}

void COutputPane::AddLine(const CString& text, int red, int green, int blue) {
  if (window_ == nullptr) return;
  view_.AddLine(text, red, green, blue);
  ::InvalidateRect(window_, nullptr, FALSE);
}

void COutputPane::ReleaseBitmap() {
  if (bitmap_ == nullptr) return;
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
  if (surface_ != nullptr && bitmap_ != nullptr) {
    HGDIOBJ previous_font = font_ != nullptr ? ::SelectObject(surface_, font_) : nullptr;
    RECT client = {};
    ::GetClientRect(window, &client);
    CSurfaceCanvas canvas(window, surface_);
    PaintPane(view_, client.right, client.bottom, canvas);
    // A bar shown during the paint made the client area smaller.
    ::GetClientRect(window, &client);
    ::BitBlt(target, 0, 0, client.right, client.bottom, surface_, 0, 0, SRCCOPY);
    if (previous_font != nullptr) ::SelectObject(surface_, previous_font);
  }
  ::EndPaint(window, &paint);
  return 0;
}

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

MessageResult COutputPane::OnDestroy(WindowHandle, MessageWord, MessageLong) {
  ReleaseBitmap();
  if (font_ != nullptr) ::DeleteObject(font_);
  font_ = nullptr;
  if (surface_ != nullptr) ::DeleteDC(surface_);
  surface_ = nullptr;
  window_ = nullptr;
  view_.Clear();
  return 0;
}
