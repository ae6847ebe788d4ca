// In a terminal the only display event is the user's close request
// (SIGINT, SIGTERM or SIGHUP).
#include "platform/console.h"
#include "ui/message_pump.h"
#include "ui/terminal_log.h"

bool PumpMessages() {
  FlushTerminalLogWhenDue();
  return !platform::TakeCloseRequest();
}

void WaitUntilClosed() {}

bool WaitUntilClosedOr(const std::function<bool()>&) { return false; }
