/*
 * Splits the text at its first '-' and bounds both halves, so "-5" fails on an empty first half
 * and "1--5" on a second half of "-5". The caller's range changes only on success.
 */
#include "inspect/link_range.h"

#include "base/bounded_number.h"

namespace {

bool ParseLink(const std::string& text, int32_t* link) {
  return ParseBoundedNumber(text, 1, kArchiveHighestLink, link);
}

}  // namespace

bool ParseLinkRange(const std::string& text, LinkRange* range) {
  const size_t dash = text.find('-');
  LinkRange r;
  if (dash == std::string::npos) {
    if (!ParseLink(text, &r.first)) return false;
    r.last = r.first;
  } else if (!ParseLink(text.substr(0, dash), &r.first) ||
             !ParseLink(text.substr(dash + 1), &r.last) || r.first > r.last) {
    return false;
  }
  *range = r;
  return true;
}
