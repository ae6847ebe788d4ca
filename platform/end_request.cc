/*
 * Maps each request to end the program to its effect on a run, and holds one process-wide action
 * that is taken out of its slot when it is run.
 */
#include "platform/end_request.h"

#include <utility>

namespace platform {
namespace {

std::function<void()>& SessionEndAction() {
  static std::function<void()> action;
  return action;
}

}  // namespace

EndAction ActionForEndRequest(EndRequest request) {
  switch (request) {
    case EndRequest::kInterrupt:
    case EndRequest::kBreak:
      return EndAction::kStop;
    case EndRequest::kConsoleClosed:
    case EndRequest::kShutdown:
      return EndAction::kStopWithGrace;
    case EndRequest::kAnyLogoff:
      return EndAction::kIgnore;
    case EndRequest::kSessionEnding:
      return EndAction::kSaveBeforeReturn;
  }
  // Reached only by a value outside the enumerators.
  return EndAction::kStop;
}

void SetSessionEndAction(std::function<void()> action) { SessionEndAction() = std::move(action); }

void RunSessionEndAction() {
  std::function<void()> action;
  // Emptied before the call, so a nested call from the action finds nothing to run.
  action.swap(SessionEndAction());
  if (action) action();
}

}  // namespace platform
