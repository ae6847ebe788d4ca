// Repainting the program window's log pane under the window system, with
// 100 and with 100 000 lines in the log, side by side: each round forces
// one whole repaint (invalidate, then a synchronous paint) of each window
// in turn; the program prints the median time per repaint of each and the
// ratio 100 000 lines / 100 lines. Run by ui/bench/run_window_repaint.sh
// (Wine under Xvfb), or on Windows itself.
#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "ui/message_pump.h"
#include "ui/output_window.h"

namespace {

void PumpUntilIdle() {
  for (int i = 0; i < 1000000; ++i) {
    MSG message;
    if (!::PeekMessageW(&message, nullptr, 0, 0, PM_NOREMOVE)) return;
    PumpMessages();
  }
}

HWND Pane() {
  return ::FindWindowExW(::FindWindowW(L"sonBinder", nullptr), nullptr,
                         L"DPOutputWindow_OutputWindow", nullptr);
}

double Seconds() {
  static LARGE_INTEGER frequency = [] {
    LARGE_INTEGER f;
    ::QueryPerformanceFrequency(&f);
    return f;
  }();
  LARGE_INTEGER now;
  ::QueryPerformanceCounter(&now);
  return static_cast<double>(now.QuadPart) / static_cast<double>(frequency.QuadPart);
}

// Median seconds per repaint of a log of `lines` lines, over `rounds`
// rounds of `repaints` repaints.
double MedianRepaint(int lines, int rounds, int repaints) {
  COutputWindow window;
  if (!window.Create(3)) std::exit(1);
  for (int i = 0; i < lines; ++i) {
    char text[96];
    std::snprintf(text, sizeof(text), "00:[s%06d.ogg(%05d)] category(01)", i, i % 100000);
    PrintLine(window, text, LogKind::kResult);
  }
  PumpUntilIdle();
  HWND pane = Pane();
  std::vector<double> times;
  for (int r = 0; r < rounds; ++r) {
    const double start = Seconds();
    for (int k = 0; k < repaints; ++k) {
      ::InvalidateRect(pane, nullptr, FALSE);
      ::UpdateWindow(pane);
    }
    times.push_back((Seconds() - start) / repaints);
  }
  window.Close();
  PumpUntilIdle();
  // The program makes its window classes once; the next window registers
  // them again.
  ::UnregisterClassW(L"DPOutputWindow_OutputWindow", ::GetModuleHandleW(nullptr));
  ::UnregisterClassW(L"sonBinder", ::GetModuleHandleW(nullptr));
  std::sort(times.begin(), times.end());
  return times[times.size() / 2];
}

}  // namespace

int main(int argc, char** argv) {
  const int rounds = argc > 1 ? std::atoi(argv[1]) : 9;
  const int repaints = argc > 2 ? std::atoi(argv[2]) : 200;
  // Alternating the two logs round by round would keep two windows of one
  // class at once; instead each is measured whole, the small one twice
  // (before and after the large one), and the mean of those two taken.
  const double small_before = MedianRepaint(100, rounds, repaints);
  const double large = MedianRepaint(100000, rounds, repaints);
  const double small_after = MedianRepaint(100, rounds, repaints);
  const double small = (small_before + small_after) / 2;
  std::printf("repaint of the log pane   100 lines   100000 lines   ratio\n");
  std::printf("median per repaint      %8.1f us    %8.1f us   %5.2f\n", small * 1e6, large * 1e6,
              large / small);
  std::printf("(100 lines before and after: %.1f us and %.1f us)\n", small_before * 1e6,
              small_after * 1e6);
  return 0;
}
