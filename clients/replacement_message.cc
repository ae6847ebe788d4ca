#include "clients/replacement_message.h"

#include "base/error_report.h"

bool ReportNotReplaced(const char* path, platform::FileFailure why,
                       NotReplacedConsequence consequence) {
  const char* reason = "";
  switch (why) {
    case platform::FileFailure::kHeld:
      reason = "別のプログラムが使用中です。";
      break;
    case platform::FileFailure::kDenied:
      reason = "アクセスが拒否されました。";
      break;
    case platform::FileFailure::kOther:
      break;
  }
  const char* result = consequence == NotReplacedConsequence::kEarlierSetKept
                           ? "以前のボリュームとテーブルはそのままです"
                           : "前回のリンクを完了できません";
  return ErrorBox("[%s]を置き換えられません。%s%s", path, reason, result);
}
