/*
 * Builds the Japanese text that tells the user a path is too long and what to do about it.
 * PathTooLongLine gets the platform's verdict on the failed call and passes it to PathTooLongText,
 * which words it.
 */
#include "base/path_too_long.h"

CString PathTooLongText(const char* path, const platform::PathLengthVerdict& verdict) {
  using Over = platform::PathLengthVerdict::Over;
  CString text;
  if (verdict.over == Over::kNo) return text;
  const char* unit = verdict.in_bytes ? "バイト" : "文字";
  const unsigned long length = static_cast<unsigned long>(verdict.length);
  const unsigned long limit = static_cast<unsigned long>(verdict.limit);
  CString lengths;
  // A limit of 0 leaves the 上限 part out: a length of 250 gives just 250文字.
  if (verdict.limit > 0) {
    lengths.Format("%lu%s、上限%lu%s", length, unit, limit, unit);
  } else {
    lengths.Format("%lu%s", length, unit);
  }
  // Tested before the setting, so a single long name gets the advice to shorten it even when
  // setting_lifts_limit is true.
  if (verdict.over == Over::kOneName) {
    text.Format("[%s]のパスが長すぎます（ファイル名またはフォルダ名が%s）。名前を短くしてください",
                path, lengths.GetText());
  } else if (verdict.setting_lifts_limit) {
    text.Format(
        "[%s]のパスが長すぎます（%s）。Windowsの長いパスの設定（LongPathsEnabled）を有効にするか、"
        "浅いフォルダに移してください",
        path, lengths.GetText());
  } else {
    text.Format("[%s]のパスが長すぎます（%s）。浅いフォルダに移してください", path,
                lengths.GetText());
  }
  return text;
}

CString PathTooLongLine(const char* path) {
  const platform::PathLengthVerdict verdict = platform::LastFailureLength(path);
  if (verdict.over == platform::PathLengthVerdict::Over::kNo) return CString();
  return CString("\n") + PathTooLongText(path, verdict);
}
