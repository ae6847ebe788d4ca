#include "inspect/link_range.h"

namespace {

// Decimal digits only, 1 to the highest link number (five digits at most).
bool ParseLink(const std::string& text, int32_t* link) {
  if (text.empty() || text.size() > 5) return false;
  int32_t value = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return false;
    value = value * 10 + (c - '0');
  }
  if (value < 1 || value > kArchiveHighestLink) return false;
  *link = value;
  return true;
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
