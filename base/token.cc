/*
 * Stores a token's value and hands it out. Set drops both old values before it looks at the type,
 * so at most one is held afterwards, and the getters check the type before they give a pointer the
 * token still owns.
 */
#include "base/token.h"

#include <new>

#include "base/error_report.h"

bool CToken::Set(int32_t type, int32_t integer, const CString* text) {
  integer_.reset();
  text_.reset();
  switch (type) {
    case kInteger:
      type_ = type;
      integer_.reset(new (std::nothrow) int32_t(integer));
      if (!integer_) return ErrorBox("メモリ確保に失敗[CToken::Set()]");
      return true;
    case kString:
      type_ = type;
      text_.reset(new (std::nothrow) CString(text ? text->GetText() : ""));
      if (!text_) return ErrorBox("メモリ確保に失敗[CToken::Set()]");
      return true;
    case kEmpty:
      type_ = type;
      return true;
    default:
      // type_ keeps its former kind here, but the value is already gone, so both getters return
      // null.
      return ErrorBox("nType(%d)の値が不正", type);
  }
}

const int32_t* CToken::GetIntValue() const { return type_ == kInteger ? integer_.get() : nullptr; }

const CString* CToken::GetStringValue() const { return type_ == kString ? text_.get() : nullptr; }
