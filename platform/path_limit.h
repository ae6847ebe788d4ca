#pragma once

#include <cstddef>

// Paths the system refuses for their length, told apart from other
// failures so that the user hears that the path is too long. Paths are
// CP932 text as in file_system.h. Any thread may call these; what they
// remember is the calling thread's own.
namespace platform {

// The lengths of a path as the system counts them: Windows in UTF-16
// units of the full path (the current folder in front of a relative one),
// POSIX in bytes of the same in the system's encoding.
struct PathLengths {
  size_t whole = 0;         // the full path
  size_t longest_name = 0;  // its longest file or folder name
};

// What the system takes. A whole path of `whole` units or more is refused
// (Windows counts the terminating null: MAX_PATH, 260, without long paths);
// a name of more than `name` units is. 0: no such limit.
struct PathLimits {
  size_t whole = 0;
  size_t name = 0;
  // Windows without long paths: the machine setting (LongPathsEnabled)
  // would lift the whole path's limit.
  bool setting_lifts_whole = false;
  bool in_bytes = false;  // the lengths are bytes, not characters
};

struct PathLengthVerdict {
  enum class Over {
    kNo,         // the length was not why the call failed
    kWholePath,  // the full path is too long
    kOneName,    // one of its names is too long
  };
  Over over = Over::kNo;
  size_t length = 0;  // the full path's length, or the name's
  // The most the system takes (a whole path: one less than PathLimits'
  // `whole`); 0 when the system refused a path within the limits known here.
  size_t limit = 0;
  bool setting_lifts_limit = false;
  bool in_bytes = false;
};

// The decision, for a call on a path of `lengths` that failed, against
// `limits`: a name over its limit or a whole path at or over its limit
// is too long whatever the system answered (no such path can be used);
// `said_too_long` (the system's own answer: Windows
// ERROR_FILENAME_EXCED_RANGE, POSIX ENAMETOOLONG) makes it too long also
// where the lengths are within the limits counted here (a folder's
// shorter limit on Windows), as a whole path unless a name is over.
PathLengthVerdict JudgePathLength(bool said_too_long, const PathLengths& lengths,
                                  const PathLimits& limits);

// The limits this process lives under (Windows: long paths are enabled
// only with both the program's manifest and the machine setting, which
// ntdll's RtlAreLongPathsEnabled tells; Wine takes long paths always).
PathLimits SystemPathLimits();
// The lengths of `path` from the current folder as it is now.
PathLengths MeasurePath(const char* path);

// Called by the backend where a call on `path` has just failed, with the
// thread's last error still that of the failure (and left so): remembers
// the path, its lengths as they are now (MeasurePath) and whether the
// system said it was too long, for LastFailureLength. RememberFailedPath
// is its neutral half.
void NoteFailedPath(const char* path);
void RememberFailedPath(const char* path, bool said_too_long);
// After a failed call of this thread on `path`, or on a name made from it
// (its temporary or backup: `path` + "." + ...): whether the length of
// what was refused was why. A failure of this thread on another path
// since then leaves only `path`'s own lengths to judge by.
PathLengthVerdict LastFailureLength(const char* path);

}  // namespace platform
