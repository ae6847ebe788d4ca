#pragma once

// A lock that one run holds on its project while it writes, so that a
// second run on the same project does not write beside it. The lock is a
// file in the project folder; it is held by an open handle, so a process
// that ends in any way (a crash, a kill) releases it, and the file itself
// stays behind for the next run.
namespace platform {

class ProjectLock {
 public:
  ProjectLock();
  ~ProjectLock();  // releases the lock when held
  ProjectLock(const ProjectLock&) = delete;
  ProjectLock& operator=(const ProjectLock&) = delete;

  enum class Result {
    kLocked,  // this object holds the lock now
    kBusy,    // another process (or another object) holds it; nothing held
    kFailed,  // the lock file cannot be opened or created; nothing held
  };
  // Tries to take the lock of the file at `path` (CP932), creating the file
  // when it is missing, without waiting. A link at `path` is not followed.
  // An object that holds a lock answers kLocked again.
  Result TryLock(const char* path);
  void Unlock();
  bool IsHeld() const { return handle_ != -1; }

 private:
  long long handle_ = -1;  // the backend's handle of the open lock file
};

}  // namespace platform
