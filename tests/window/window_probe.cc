// A helper of the window tests: looks at the running window program from
// outside, as a user or the system would, and prints what it finds as
// "key value..." lines in UTF-8.
//
//   window_probe wait-window SECONDS     the program window is shown
//   window_probe wait-vbar SECONDS       the log pane shows its vertical bar
//                                        (the lines outnumber the rows)
//   window_probe geometry                frame, client area, pane, which bars
//                                        are shown, title
//   window_probe scroll v|h REQUEST [N]  sends REQUEST (line-up, line-down,
//                                        page-up, page-down, thumb-track) N times
//   window_probe close                   posts WM_CLOSE to the program window
//   window_probe minimize                minimises the program window (as its
//                                        caption button would)
//   window_probe wait-box SECONDS        a message box "[sonBinder]" is shown;
//                                        prints its caption, text, owner's
//                                        class ("none" without owner) and icon
//                                        ("error", "other" or "none")
//   window_probe wait-title TEXT SECONDS the title ends in TEXT; prints it
//   window_probe watch-title TEXT SECONDS
//                                        samples the title every 20 ms until it
//                                        ends in TEXT; prints every title it
//                                        saw as "title MS TEXT", MS counted
//                                        from the start of the watch
//   window_probe key NAME [N]            posts a key N times to the program
//                                        window: up, down, page-up, page-down,
//                                        home, end, left, right, f5
//   window_probe shift-f5                Shift+F5 as real input to the program
//                                        window
//   window_probe menu N                  opens the log pane's context menu
//                                        (a right click posted to it) and
//                                        chooses its item N (from 1)
//   window_probe wheel DELTA [N]         posts a wheel turn to the log pane
//   window_probe copy                    Ctrl+A and Ctrl+C as real input to the
//                                        program window, then prints the
//                                        clipboard's text: "crlf N lf M" (line
//                                        ends with and without CR), then the
//                                        lines
//   window_probe cancel-dialog SECONDS   the open-file dialog "sonBinder" is
//                                        shown; cancels it
// Exit code 0 on success, 1 when the wait timed out or a window is missing.
// A bar's range and position belong to the process of its window (Wine
// answers them there only): the window's own tests check those.
#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

const wchar_t kFrameClass[] = L"sonBinder";
const wchar_t kPaneClass[] = L"DPOutputWindow_OutputWindow";
const wchar_t kBoxCaption[] = L"[sonBinder]";

void Print(const std::string& line) {
  DWORD written = 0;
  std::string text = line + "\n";
  ::WriteFile(::GetStdHandle(STD_OUTPUT_HANDLE), text.data(), static_cast<DWORD>(text.size()),
              &written, nullptr);
}

std::string Utf8(const std::wstring& wide) {
  if (wide.empty()) return "";
  int n = ::WideCharToMultiByte(CP_UTF8, 0, wide.data(), static_cast<int>(wide.size()), nullptr, 0,
                                nullptr, nullptr);
  std::string out(static_cast<size_t>(n), '\0');
  ::WideCharToMultiByte(CP_UTF8, 0, wide.data(), static_cast<int>(wide.size()), &out[0], n, nullptr,
                        nullptr);
  return out;
}

std::string TextOf(HWND window) {
  wchar_t buffer[2048] = {};
  ::GetWindowTextW(window, buffer, 2048);
  return Utf8(buffer);
}

HWND Frame() {
  HWND frame = ::FindWindowW(kFrameClass, nullptr);
  return frame != nullptr && ::IsWindowVisible(frame) ? frame : nullptr;
}

HWND Pane() {
  HWND frame = Frame();
  return frame != nullptr ? ::FindWindowExW(frame, nullptr, kPaneClass, nullptr) : nullptr;
}

bool BarShown(HWND pane, int which) {
  const LONG style = ::GetWindowLongW(pane, GWL_STYLE);
  return (style & (which == SB_VERT ? WS_VSCROLL : WS_HSCROLL)) != 0;
}

template <typename Ready>
bool WaitFor(double seconds, Ready ready, DWORD interval = 50) {
  const DWORD end = ::GetTickCount() + static_cast<DWORD>(seconds * 1000);
  for (;;) {
    if (ready()) return true;
    if (static_cast<LONG>(::GetTickCount() - end) > 0) return false;
    ::Sleep(interval);
  }
}

std::string Numbers(std::initializer_list<long> values) {
  std::string out;
  for (long v : values) out += " " + std::to_string(v);
  return out;
}

int Geometry() {
  HWND frame = Frame();
  HWND pane = Pane();
  if (frame == nullptr || pane == nullptr) return 1;
  RECT outer;
  RECT client;
  ::GetWindowRect(frame, &outer);
  ::GetClientRect(frame, &client);
  POINT origin = {0, 0};
  ::ClientToScreen(frame, &origin);
  Print("frame" + Numbers({outer.left, outer.top, outer.right, outer.bottom}));
  Print("client" + Numbers({origin.x, origin.y, client.right, client.bottom}));
  RECT pane_client;
  ::GetClientRect(pane, &pane_client);
  POINT pane_origin = {0, 0};
  ::ClientToScreen(pane, &pane_origin);
  Print("pane" + Numbers({pane_origin.x, pane_origin.y, pane_client.right, pane_client.bottom}));
  Print("vbar" + Numbers({BarShown(pane, SB_VERT) ? 1 : 0}));
  Print("hbar" + Numbers({BarShown(pane, SB_HORZ) ? 1 : 0}));
  Print("title " + TextOf(frame));
  return 0;
}

int RequestCode(const char* name) {
  if (std::strcmp(name, "line-up") == 0) return SB_LINEUP;
  if (std::strcmp(name, "line-down") == 0) return SB_LINEDOWN;
  if (std::strcmp(name, "page-up") == 0) return SB_PAGEUP;
  if (std::strcmp(name, "page-down") == 0) return SB_PAGEDOWN;
  if (std::strcmp(name, "thumb-track") == 0) return SB_THUMBTRACK;
  if (std::strcmp(name, "end-scroll") == 0) return SB_ENDSCROLL;
  return -1;
}

// How the icon drawn in `control` looks on the screen: "error" when red
// fills a good part of it (the error icon's disc), "other" for any other
// icon (the warning's is yellow, the information's and question's blue).
std::string IconKind(HWND control) {
  RECT rect;
  if (!::GetWindowRect(control, &rect)) return "other";
  HDC screen = ::GetDC(nullptr);
  int red = 0;
  for (int y = rect.top; y < rect.bottom; ++y) {
    for (int x = rect.left; x < rect.right; ++x) {
      const COLORREF p = ::GetPixel(screen, x, y);
      if (GetRValue(p) > 170 && GetGValue(p) < 110 && GetBValue(p) < 110) ++red;
    }
  }
  ::ReleaseDC(nullptr, screen);
  const int area = (rect.right - rect.left) * (rect.bottom - rect.top);
  return area > 0 && red * 5 > area ? "error" : "other";
}

int WaitBox(double seconds) {
  HWND box = nullptr;
  if (!WaitFor(seconds, [&] {
        box = ::FindWindowW(L"#32770", kBoxCaption);
        return box != nullptr && ::IsWindowVisible(box);
      })) {
    return 1;
  }
  // The message text of a message box is its static control 0xFFFF.
  Print("caption " + TextOf(box));
  Print("text " + TextOf(::GetDlgItem(box, 0xFFFF)));
  // The window the box belongs to, by its class.
  HWND owner = ::GetWindow(box, GW_OWNER);
  wchar_t owner_class[64] = {};
  if (owner != nullptr) ::GetClassNameW(owner, owner_class, 64);
  Print("owner " + (owner != nullptr ? Utf8(owner_class) : std::string("none")));
  // The icon is a static control (20 on Windows, 1088 under Wine), told
  // by its colours on the screen.
  std::string icon = "none";
  for (int id : {20, 1088}) {
    HWND control = ::GetDlgItem(box, id);
    if (control == nullptr || !::IsWindowVisible(control)) continue;
    if (::SendMessageW(control, STM_GETICON, 0, 0) == 0) continue;
    icon = IconKind(control);
  }
  Print("icon " + icon);
  return 0;
}

// An argument of main, which comes in the system's code page.
std::wstring Wide(const char* text) {
  const int n = ::MultiByteToWideChar(CP_ACP, 0, text, -1, nullptr, 0);
  std::wstring out(static_cast<size_t>(n > 0 ? n : 1), L'\0');
  ::MultiByteToWideChar(CP_ACP, 0, text, -1, &out[0], n);
  out.resize(out.size() - 1);
  return out;
}

int KeyCode(const std::string& name) {
  if (name == "up") return VK_UP;
  if (name == "down") return VK_DOWN;
  if (name == "page-up") return VK_PRIOR;
  if (name == "page-down") return VK_NEXT;
  if (name == "home") return VK_HOME;
  if (name == "end") return VK_END;
  if (name == "left") return VK_LEFT;
  if (name == "right") return VK_RIGHT;
  if (name == "f5") return VK_F5;
  return -1;
}

// Ctrl+key as real keyboard input, which sets the state GetKeyState reads.
void SendControlKey(WORD key) {
  INPUT input[4] = {};
  for (INPUT& i : input) i.type = INPUT_KEYBOARD;
  input[0].ki.wVk = VK_CONTROL;
  input[1].ki.wVk = key;
  input[2].ki.wVk = key;
  input[2].ki.dwFlags = KEYEVENTF_KEYUP;
  input[3].ki.wVk = VK_CONTROL;
  input[3].ki.dwFlags = KEYEVENTF_KEYUP;
  ::SendInput(4, input, sizeof(INPUT));
}

// Shift+F5 as real keyboard input, which sets the state GetKeyState reads.
int ShiftF5() {
  HWND frame = Frame();
  if (frame == nullptr) return 1;
  ::SetForegroundWindow(frame);
  ::Sleep(200);
  INPUT input[4] = {};
  for (INPUT& i : input) i.type = INPUT_KEYBOARD;
  input[0].ki.wVk = VK_SHIFT;
  input[1].ki.wVk = VK_F5;
  input[2].ki.wVk = VK_F5;
  input[2].ki.dwFlags = KEYEVENTF_KEYUP;
  input[3].ki.wVk = VK_SHIFT;
  input[3].ki.dwFlags = KEYEVENTF_KEYUP;
  ::SendInput(4, input, sizeof(INPUT));
  return 0;
}

// The pane's context menu, item `item` chosen with the arrow keys and
// Enter, as real input once the menu is shown.
int ChooseMenuItem(int item) {
  HWND frame = Frame();
  HWND pane = Pane();
  if (frame == nullptr || pane == nullptr || item < 1) return 1;
  ::SetForegroundWindow(frame);
  ::Sleep(200);
  ::PostMessageW(pane, WM_RBUTTONUP, 0, MAKELPARAM(100, 100));
  HWND menu = nullptr;
  if (!WaitFor(5, [&] {
        menu = ::FindWindowW(L"#32768", nullptr);
        return menu != nullptr && ::IsWindowVisible(menu);
      })) {
    return 1;
  }
  std::vector<INPUT> input;
  auto key = [&](WORD code) {
    INPUT down = {};
    down.type = INPUT_KEYBOARD;
    down.ki.wVk = code;
    INPUT up = down;
    up.ki.dwFlags = KEYEVENTF_KEYUP;
    input.push_back(down);
    input.push_back(up);
  };
  for (int i = 0; i < item; ++i) key(VK_DOWN);
  key(VK_RETURN);
  ::SendInput(static_cast<UINT>(input.size()), input.data(), sizeof(INPUT));
  return WaitFor(5,
                 [] {
                   HWND shown = ::FindWindowW(L"#32768", nullptr);
                   return shown == nullptr || !::IsWindowVisible(shown);
                 })
             ? 0
             : 1;
}

int Copy() {
  HWND frame = Frame();
  if (frame == nullptr) return 1;
  // Something else on the clipboard first, so that a copy that did nothing
  // is seen.
  if (::OpenClipboard(nullptr)) {
    ::EmptyClipboard();
    ::CloseClipboard();
  }
  ::SetForegroundWindow(frame);
  ::Sleep(200);
  SendControlKey('A');
  SendControlKey('C');
  std::wstring text;
  WaitFor(5, [&] {
    if (!::IsClipboardFormatAvailable(CF_UNICODETEXT) || !::OpenClipboard(nullptr)) return false;
    HANDLE data = ::GetClipboardData(CF_UNICODETEXT);
    if (data != nullptr) {
      text = static_cast<const wchar_t*>(::GlobalLock(data));
      ::GlobalUnlock(data);
    }
    ::CloseClipboard();
    return data != nullptr;
  });
  if (text.empty()) return 1;
  int crlf = 0;
  int lf = 0;
  std::wstring lines;
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] == L'\n') {
      ++(i > 0 && text[i - 1] == L'\r' ? crlf : lf);
    }
    if (text[i] != L'\r') lines += text[i];
  }
  Print("crlf " + std::to_string(crlf) + " lf " + std::to_string(lf));
  Print(Utf8(lines));
  return 0;
}

int CancelDialog(double seconds) {
  HWND dialog = nullptr;
  if (!WaitFor(seconds, [&] {
        dialog = ::FindWindowW(L"#32770", L"sonBinder");
        return dialog != nullptr && ::IsWindowVisible(dialog);
      })) {
    return 1;
  }
  Print("dialog " + TextOf(dialog));
  ::PostMessageW(dialog, WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED), 0);
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  const std::string command = argc > 1 ? argv[1] : "";
  if (command == "wait-window" && argc == 3) {
    return WaitFor(std::atof(argv[2]), [] { return Pane() != nullptr; }) ? 0 : 1;
  }
  if (command == "wait-vbar" && argc == 3) {
    return WaitFor(std::atof(argv[2]),
                   [] {
                     HWND pane = Pane();
                     return pane != nullptr && BarShown(pane, SB_VERT);
                   })
               ? 0
               : 1;
  }
  if (command == "geometry") return Geometry();
  if (command == "scroll" && (argc == 4 || argc == 5)) {
    HWND pane = Pane();
    const int code = RequestCode(argv[3]);
    if (pane == nullptr || code < 0) return 1;
    const UINT message = argv[2][0] == 'h' ? WM_HSCROLL : WM_VSCROLL;
    const int times = argc == 5 ? std::atoi(argv[4]) : 1;
    for (int i = 0; i < times; ++i) ::SendMessageW(pane, message, MAKEWPARAM(code, 0), 0);
    return 0;
  }
  if (command == "close") {
    HWND frame = Frame();
    if (frame == nullptr) return 1;
    ::PostMessageW(frame, WM_CLOSE, 0, 0);
    return 0;
  }
  if (command == "minimize") {
    HWND frame = Frame();
    if (frame == nullptr) return 1;
    ::PostMessageW(frame, WM_SYSCOMMAND, SC_MINIMIZE, 0);
    return 0;
  }
  if (command == "wait-box" && argc == 3) return WaitBox(std::atof(argv[2]));
  if (command == "wait-title" && argc == 4) {
    const std::wstring ending = Wide(argv[2]);
    std::wstring title;
    const bool found = WaitFor(std::atof(argv[3]), [&] {
      HWND frame = Frame();
      if (frame == nullptr) return false;
      wchar_t buffer[1024] = {};
      ::GetWindowTextW(frame, buffer, 1024);
      title = buffer;
      return title.size() >= ending.size() &&
             title.compare(title.size() - ending.size(), ending.size(), ending) == 0;
    });
    Print("title " + Utf8(title));
    return found ? 0 : 1;
  }
  if (command == "watch-title" && argc == 4) {
    const std::wstring ending = Wide(argv[2]);
    const DWORD start = ::GetTickCount();
    std::wstring last;
    bool seen = false;
    const bool found = WaitFor(
        std::atof(argv[3]),
        [&] {
          HWND frame = Frame();
          if (frame == nullptr) return false;
          wchar_t buffer[1024] = {};
          ::GetWindowTextW(frame, buffer, 1024);
          const std::wstring title = buffer;
          if (!seen || title != last) {
            Print("title " + std::to_string(::GetTickCount() - start) + " " + Utf8(title));
            last = title;
            seen = true;
          }
          return title.size() >= ending.size() &&
                 title.compare(title.size() - ending.size(), ending.size(), ending) == 0;
        },
        20);
    return found ? 0 : 1;
  }
  if (command == "key" && (argc == 3 || argc == 4)) {
    HWND frame = Frame();
    const int code = KeyCode(argv[2]);
    if (frame == nullptr || code < 0) return 1;
    const int times = argc == 4 ? std::atoi(argv[3]) : 1;
    for (int i = 0; i < times; ++i) ::PostMessageW(frame, WM_KEYDOWN, static_cast<WPARAM>(code), 1);
    return 0;
  }
  if (command == "wheel" && (argc == 3 || argc == 4)) {
    HWND pane = Pane();
    if (pane == nullptr) return 1;
    POINT at = {100, 100};
    ::ClientToScreen(pane, &at);
    const int times = argc == 4 ? std::atoi(argv[3]) : 1;
    for (int i = 0; i < times; ++i) {
      ::PostMessageW(pane, WM_MOUSEWHEEL, MAKEWPARAM(0, static_cast<short>(std::atoi(argv[2]))),
                     MAKELPARAM(at.x, at.y));
    }
    return 0;
  }
  if (command == "copy") return Copy();
  if (command == "shift-f5") return ShiftF5();
  if (command == "menu" && argc == 3) return ChooseMenuItem(std::atoi(argv[2]));
  if (command == "cancel-dialog" && argc == 3) return CancelDialog(std::atof(argv[2]));
  std::fprintf(stderr, "window_probe: unknown command\n");
  return 2;
}
