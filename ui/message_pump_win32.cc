// The program's only message loop, over the thread's message queue.
#include <windows.h>

#include "ui/message_pump.h"

bool PumpMessages() {
  MSG message;
  if (!::PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) return true;
  if (message.message == WM_QUIT) return false;
  ::TranslateMessage(&message);
  ::DispatchMessageW(&message);
  return true;
}

void WaitUntilClosed() {
  WaitUntilClosedOr([] { return false; });
}

bool WaitUntilClosedOr(const std::function<bool()>& requested) {
  // The pump never blocks; between messages the wait sleeps in the system
  // instead of spinning, until the quit request of the closed window.
  for (;;) {
    if (requested()) return true;
    MSG message;
    if (!::PeekMessageW(&message, nullptr, 0, 0, PM_NOREMOVE)) ::WaitMessage();
    if (!PumpMessages()) return false;
  }
}
