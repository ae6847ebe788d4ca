#pragma once

#include "base/cstring.h"
#include "platform/path_limit.h"

// The line that tells the user a path is too long for the system, shown
// beside the message of the step that failed on it.

// "[path]のパスが長すぎます（N文字、上限M文字）。" and what to do: for a
// whole path "浅いフォルダに移してください", on Windows without long paths
// after the setting that lifts the limit; for one name too long
// ("ファイル名またはフォルダ名がN文字") "名前を短くしてください". Lengths on
// POSIX are in バイト. Empty for a verdict of kNo.
CString PathTooLongText(const char* path, const platform::PathLengthVerdict& verdict);
// After a failed call on `path` (platform::LastFailureLength): a line feed
// and PathTooLongText when its length was why, else empty. For the end
// of a message that names the failed step.
CString PathTooLongLine(const char* path);
