/*
 * Maps how a file's encoding ended to two outputs, a byte count and a text, both cleared first so
 * that a result without either leaves 0 and an empty string.
 */
#include "clients/encode_work.h"

#include "base/path_too_long.h"

void EncodeOutcome::DescribeFailure(const CString& source_path, const CString& ogg_path,
                                    int32_t* memory_wanted, CString* message) const {
  *memory_wanted = 0;
  *message = "";
  // The texts are those of CMemoryFile's loading and saving of a file.
  switch (result) {
    case Result::kEncoded:
    case Result::kFailed:
      break;
    case Result::kSourceTooLarge:
      message->Format("CMemoryFile::Load(%s) ファイルサイズが2Gを超えています",
                      source_path.GetText());
      break;
    // Fills both outputs: with `wanted` at 5000, the caller gets 5000 and the load text below.
    case Result::kNoMemoryForSource:
      *memory_wanted = wanted;
      [[fallthrough]];  // then the message of the failed load
    case Result::kLoadFailed:
      message->Format("CMemoryFile::Load(%s) ファイルのロードに失敗しました",
                      source_path.GetText());
      break;
    case Result::kNoMemoryForResult:
      *memory_wanted = wanted;
      break;
    case Result::kWriteFailed:
      message->Format("CMemoryFile::Save(%s) ファイルのセーブに失敗しました", ogg_path.GetText());
      break;
  }
  // Tested apart from `result`, so the path's line can follow a write failure's text or stand
  // alone, without a leading newline.
  if (path_length.over != platform::PathLengthVerdict::Over::kNo) {
    if (message->GetLength() > 0) *message += "\n";
    *message += PathTooLongText(ogg_path.GetText(), path_length);
  }
}
