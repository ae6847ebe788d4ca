// Which request from outside does what to a run, and the session's last
// action running once.
#include "platform/end_request.h"

#include <gtest/gtest.h>

namespace {

using platform::EndAction;
using platform::EndRequest;

// The table is written out by hand: a new enumerator is tested only once it has a row here.
TEST(EndRequestTest, EveryRequestHasItsAction) {
  const struct {
    EndRequest request;
    EndAction action;
  } cases[] = {
      {EndRequest::kInterrupt, EndAction::kStop},
      {EndRequest::kBreak, EndAction::kStop},
      {EndRequest::kConsoleClosed, EndAction::kStopWithGrace},
      {EndRequest::kShutdown, EndAction::kStopWithGrace},
      {EndRequest::kAnyLogoff, EndAction::kIgnore},
      {EndRequest::kSessionEnding, EndAction::kSaveBeforeReturn},
  };
  for (const auto& c : cases) {
    // Names the failing row by its enumerator's number, 3 for kAnyLogoff.
    SCOPED_TRACE(static_cast<int>(c.request));
    EXPECT_EQ(platform::ActionForEndRequest(c.request), c.action);
  }
}

// The slot outlives the test, while the lambdas refer to its local counter; both are gone from the
// slot by the end, one by running, one by being cleared.
TEST(EndRequestTest, TheSessionEndActionRunsOnceAndOnlyWhileSet) {
  int runs = 0;
  platform::RunSessionEndAction();  // none set: nothing
  platform::SetSessionEndAction([&] { ++runs; });
  platform::RunSessionEndAction();
  // The call before emptied the slot, so the count stays at 1.
  platform::RunSessionEndAction();
  EXPECT_EQ(runs, 1);
  platform::SetSessionEndAction([&] { ++runs; });
  platform::SetSessionEndAction(nullptr);  // the run ended
  platform::RunSessionEndAction();
  EXPECT_EQ(runs, 1);
}

}  // namespace
