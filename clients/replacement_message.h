#pragma once

#include "platform/file_system.h"

// The one message for a file that could not be replaced: its name, why
// (another program holds it, access is denied, or no reason given), and
// what that means for the run.

// What stays as it was when a file of a set could not be replaced.
enum class NotReplacedConsequence {
  kEarlierSetKept,             // "以前のボリュームとテーブルはそのままです"
  kInterruptedLinkUnfinished,  // "前回のリンクを完了できません"
};

// Shows (ErrorBox) "[path]を置き換えられません。" followed by the reason of
// `why` ("別のプログラムが使用中です。", "アクセスが拒否されました。", nothing
// for kOther) and the text of `consequence`. Answers false.
bool ReportNotReplaced(const char* path, platform::FileFailure why,
                       NotReplacedConsequence consequence);
