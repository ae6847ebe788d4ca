#pragma once

#include "base/cstring.h"
#include "platform/file_system.h"

// The one message for a file that could not be replaced: its name, why
// (another program holds it, access is denied, it is marked read-only, or
// no reason given), and what that means for the run.

// What stays as it was when a file could not be replaced.
enum class NotReplacedConsequence {
  kEarlierSetKept,             // "以前のボリュームとテーブルはそのままです"
  kInterruptedLinkUnfinished,  // "前回のリンクを完了できません"
  kEncodedAgainNextRun,  // "この実行で圧縮したファイルは次回また圧縮されます"
  kNone,                 // nothing more to say
};

// "[path]を置き換えられません。" followed by the reason of `why`
// ("別のプログラムが使用中です。", "アクセスが拒否されました。",
// "読み取り専用に設定されています。", nothing for kOther) and the text of
// `consequence`.
CString NotReplacedText(const char* path, platform::FileFailure why,
                        NotReplacedConsequence consequence);
// Shows (ErrorBox) NotReplacedText. Answers false.
bool ReportNotReplaced(const char* path, platform::FileFailure why,
                       NotReplacedConsequence consequence);
