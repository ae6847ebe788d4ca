#pragma once

#include <string>
#include <vector>

// Folder-listing rules that every backend shares.
namespace platform {

// True when CP932 `name` matches `pattern`: `*` is any run of characters,
// `?` exactly one character (a double-byte character counts as one), ASCII
// letters compare without regard to case, every other byte exactly.
bool MatchesWildcard(const std::string& name, const std::string& pattern);

// The fixed order of listings: ascending by bytes, ASCII letters taken as
// upper case.
bool ListingOrderLess(const std::string& a, const std::string& b);

// Sorts `names` by ListingOrderLess. Each name's upper-cased form is made
// once, so that the comparisons of the sort are plain byte comparisons.
void SortInListingOrder(std::vector<std::string>* names);

}  // namespace platform
