// The message for a file that could not be replaced, byte for byte, for
// every reason and consequence.
#include "clients/replacement_message.h"

#include <gtest/gtest.h>

#include <string>

#include "testing/test_support.h"

namespace {

TEST(ReplacementMessageTest, EveryReasonAndConsequenceHasItsText) {
  struct Case {
    platform::FileFailure why;
    NotReplacedConsequence consequence;
    const char* message;
  } cases[] = {
      {platform::FileFailure::kHeld, NotReplacedConsequence::kEarlierSetKept,
       "[seWB.qpk]を置き換えられません。別のプログラムが使用中です。"
       "以前のボリュームとテーブルはそのままです"},
      {platform::FileFailure::kDenied, NotReplacedConsequence::kEarlierSetKept,
       "[seWB.qpk]を置き換えられません。アクセスが拒否されました。"
       "以前のボリュームとテーブルはそのままです"},
      {platform::FileFailure::kOther, NotReplacedConsequence::kEarlierSetKept,
       "[seWB.qpk]を置き換えられません。以前のボリュームとテーブルはそのままです"},
      {platform::FileFailure::kHeld, NotReplacedConsequence::kInterruptedLinkUnfinished,
       "[seWB.qpk]を置き換えられません。別のプログラムが使用中です。"
       "前回のリンクを完了できません"},
      {platform::FileFailure::kDenied, NotReplacedConsequence::kInterruptedLinkUnfinished,
       "[seWB.qpk]を置き換えられません。アクセスが拒否されました。"
       "前回のリンクを完了できません"},
      {platform::FileFailure::kOther, NotReplacedConsequence::kInterruptedLinkUnfinished,
       "[seWB.qpk]を置き換えられません。前回のリンクを完了できません"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(platform::Cp932ToUtf8ForDisplay(c.message));
    testing::internal::CaptureStderr();
    EXPECT_FALSE(ReportNotReplaced("seWB.qpk", c.why, c.consequence));
    EXPECT_EQ(testing::internal::GetCapturedStderr(), test_support::Notice(c.message));
  }
}

}  // namespace
