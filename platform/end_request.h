#pragma once

#include <functional>

// Requests from outside the program to end it, and what each does to a run.
// The console program hears them as console control events; the window
// program, which the system no longer sends the session's events once it
// shows a window, as the end of the session (WM_ENDSESSION).
namespace platform {

enum class EndRequest {
  kInterrupt,      // Ctrl-C
  kBreak,          // Ctrl-Break
  kConsoleClosed,  // the console window is closed
  kAnyLogoff,      // some user logs off: sent to every console program of the machine
  kShutdown,       // the machine shuts down
  kSessionEnding,  // the window program's own session ends (logoff or shutdown)
};

enum class EndAction {
  kIgnore,            // the run goes on
  kStop,              // the run stops at its next safe point
  kStopWithGrace,     // the same, and the system, which ends the process once told, is held off
                      // for a few seconds so that the run can stop and save its timetables
  kSaveBeforeReturn,  // the process may be ended as soon as it answers: stop the run and
                      // save the timetables before answering (RunSessionEndAction)
};

// Which request does what. A logoff of any user must not stop a run of a
// build agent whose session stays (an RDP session that ends elsewhere).
EndAction ActionForEndRequest(EndRequest request);

// What the program does when the session ends under a run (the timetables
// saved, the link stopped); set while a run goes, cleared (null) after it.
// Both on the program's thread only.
void SetSessionEndAction(std::function<void()> action);
// Runs the action set, if any, once: later calls do nothing until it is
// set again.
void RunSessionEndAction();

}  // namespace platform
