// The message for a file that could not be replaced, byte for byte, for
// every reason and consequence.
#include "clients/replacement_message.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>

#include "testing/test_support.h"

namespace {

// Each message is "[name]を置き換えられません。", the reason, the consequence.
TEST(ReplacementMessageTest, EveryReasonAndConsequenceHasItsText) {
  // Four reasons crossed with four consequences give sixteen messages, from the bare first
  // sentence (kOther with kNone) to all three parts.
  const std::pair<platform::FileFailure, std::string> reasons[] = {
      {platform::FileFailure::kHeld, "別のプログラムが使用中です。"},
      {platform::FileFailure::kDenied, "アクセスが拒否されました。"},
      {platform::FileFailure::kReadOnly, "読み取り専用に設定されています。"},
      {platform::FileFailure::kOther, ""},
  };
  // Spelled out again here, so a wording changed only in the implementation fails the test.
  const std::pair<NotReplacedConsequence, std::string> consequences[] = {
      {NotReplacedConsequence::kEarlierSetKept, "以前のボリュームとテーブルはそのままです"},
      {NotReplacedConsequence::kInterruptedLinkUnfinished, "前回のリンクを完了できません"},
      {NotReplacedConsequence::kEncodedAgainNextRun,
       "この実行で圧縮したファイルは次回また圧縮されます"},
      {NotReplacedConsequence::kNone, ""},
  };
  for (const auto& reason : reasons) {
    for (const auto& consequence : consequences) {
      const std::string message =
          "[seWB.qpk]を置き換えられません。" + reason.second + consequence.second;
      // Names the failing pair in readable UTF-8, while the comparisons below use the unconverted
      // bytes.
      SCOPED_TRACE(platform::Cp932ToUtf8ForDisplay(message));
      // Started afresh for each pair, because gtest allows one stderr capture at a time and
      // reading it ends it.
      testing::internal::CaptureStderr();
      EXPECT_FALSE(ReportNotReplaced("seWB.qpk", reason.first, consequence.first));
      EXPECT_EQ(testing::internal::GetCapturedStderr(), test_support::Notice(message));
      // Wrapped in std::string so that contents are compared, not pointers.
      EXPECT_EQ(std::string(NotReplacedText("seWB.qpk", reason.first, consequence.first).GetText()),
                message);
    }
  }
}

}  // namespace
