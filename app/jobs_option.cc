/*
 * Parses the leading option by hand and writes to the outputs only after all checks pass, so an
 * absent or refused option leaves both as they were.
 */
#include "app/jobs_option.h"

JobsOption TakeJobsOption(std::string* text, int* jobs) {
  const std::string option = "--jobs";
  if (text->compare(0, option.size(), option) != 0) return JobsOption::kAbsent;
  size_t at = option.size();
  if (at == text->size()) return JobsOption::kInvalid;
  if ((*text)[at] != ' ') return JobsOption::kAbsent;  // "--jobsx" is a path
  ++at;
  int value = 0;
  size_t digits = 0;
  for (; at < text->size() && (*text)[at] != ' '; ++at, ++digits) {
    const char c = (*text)[at];
    // Stopping at a fourth digit keeps value at most 999, and refuses "0008" too.
    if (c < '0' || c > '9' || digits >= 3) return JobsOption::kInvalid;
    value = value * 10 + (c - '0');
  }
  if (digits == 0 || value < 1 || value > kMostJobs) return JobsOption::kInvalid;
  if (at < text->size()) ++at;  // the space before the path
  text->erase(0, at);
  *jobs = value;
  return JobsOption::kTaken;
}
