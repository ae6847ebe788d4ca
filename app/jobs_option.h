#pragma once

#include <string>

// The largest number of encoding threads that --jobs accepts.
constexpr int kMostJobs = 256;

enum class JobsOption {
  kAbsent,   // the text does not start with "--jobs"
  kTaken,    // "--jobs N" was taken from the front; *jobs is N
  kInvalid,  // "--jobs" without a number from 1 to kMostJobs after it
};

// Takes "--jobs N" from the front of the command-line text (the arguments
// joined by single spaces) when they are its first two words, exactly so:
// "--jobs", one space, decimal digits, then one space or the end. What
// follows the space is left as it is: the path, spaces and all.
JobsOption TakeJobsOption(std::string* text, int* jobs);
