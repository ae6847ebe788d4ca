#include "app/jobs_option.h"

JobsOption TakeJobsOption(std::vector<std::string>* args, int* jobs) {
  if (args->empty() || (*args)[0] != "--jobs") return JobsOption::kAbsent;
  if (args->size() < 2) return JobsOption::kInvalid;
  const std::string& text = (*args)[1];
  if (text.empty() || text.size() > 3) return JobsOption::kInvalid;
  int value = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return JobsOption::kInvalid;
    value = value * 10 + (c - '0');
  }
  if (value < 1 || value > kMostJobs) return JobsOption::kInvalid;
  *jobs = value;
  args->erase(args->begin(), args->begin() + 2);
  return JobsOption::kTaken;
}
