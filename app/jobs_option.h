#pragma once

#include <string>
#include <vector>

// The largest number of encoding threads that --jobs accepts.
constexpr int kMostJobs = 256;

enum class JobsOption {
  kAbsent,   // the arguments do not start with "--jobs"
  kTaken,    // "--jobs N" was taken from the front; *jobs is N
  kInvalid,  // "--jobs" without a number from 1 to kMostJobs after it
};

// Takes "--jobs N" when they are the first two arguments, exactly so
// (decimal digits only); everything after them is left as it is.
JobsOption TakeJobsOption(std::vector<std::string>* args, int* jobs);
