/*
 * Two switches each pick a fixed Japanese fragment, possibly empty, and one format call joins them
 * after the bracketed path. The reporting function shows exactly that text, so callers can print
 * it or only build it.
 */
#include "clients/replacement_message.h"

#include "base/error_report.h"

CString NotReplacedText(const char* path, platform::FileFailure why,
                        NotReplacedConsequence consequence) {
  const char* reason = "";
  switch (why) {
    case platform::FileFailure::kHeld:
      reason = "別のプログラムが使用中です。";
      break;
    case platform::FileFailure::kDenied:
      reason = "アクセスが拒否されました。";
      break;
    case platform::FileFailure::kReadOnly:
      reason = "読み取り専用に設定されています。";
      break;
    case platform::FileFailure::kOther:
      break;
  }
  // With kOther and kNone both fragments stay empty and the message ends after its first sentence.
  const char* result = "";
  switch (consequence) {
    case NotReplacedConsequence::kEarlierSetKept:
      result = "以前のボリュームとテーブルはそのままです";
      break;
    case NotReplacedConsequence::kInterruptedLinkUnfinished:
      result = "前回のリンクを完了できません";
      break;
    case NotReplacedConsequence::kEncodedAgainNextRun:
      result = "この実行で圧縮したファイルは次回また圧縮されます";
      break;
    case NotReplacedConsequence::kNone:
      break;
  }
  CString text;
  text.Format("[%s]を置き換えられません。%s%s", path, reason, result);
  return text;
}

bool ReportNotReplaced(const char* path, platform::FileFailure why,
                       NotReplacedConsequence consequence) {
  // Passed as an argument to "%s", so a percent sign in the path is not taken as a format
  // directive.
  return ErrorBox("%s", NotReplacedText(path, why, consequence).GetText());
}
