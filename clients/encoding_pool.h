#pragma once

#include <cstdint>
#include <deque>
#include <memory>
#include <string>
#include <vector>

#include "base/cstring.h"
#include "base/file_reader.h"
#include "base/memory.h"
#include "cache/encode_cache.h"
#include "clients/ogg_encoder.h"
#include "platform/threads.h"

// One WAV file handed to the encoding threads.
struct CEncodingTask {
  // Set by the caller before Submit.
  // The WAV file, open: the thread reads its whole image from it when it
  // starts on the task, and closes it; the image is freed once encoded.
  std::unique_ptr<CFileReader> source;
  CString source_path;  // the WAV file's path, for the messages
  CMemory image;
  int32_t ratio = 0;
  CString ogg_path;  // the Ogg file's path; the result goes to its replacement
  CString name;      // shown in the status line
  // The run's encode cache, or null: the thread looks the file up there
  // first and takes a valid entry's bytes instead of encoding; after a
  // miss it queues the encoded bytes to be stored. Counted for `row`.
  cache::CEncodeCache* cache = nullptr;
  int row = 0;

  // Set by the pool; read by the caller once IsFinished answers true.
  // The thread shows nothing: the caller tells a failure on its own thread
  // (COggEncoder::DescribeFailure).
  EncodeOutcome outcome;
  std::string partial;  // the complete replacement of the Ogg file, on success
  bool from_cache = false;  // the replacement holds a cache entry's bytes
  bool succeeded() const { return outcome.result == EncodeOutcome::Result::kEncoded; }

 private:
  friend class CEncodingPool;
  enum class State { kNew, kQueued, kRunning, kFinished, kDropped };
  // Touched only by the pool, under its lock: through StateOf and SetState,
  // which the analysis holds to it.
  State state_ = State::kNew;
};

// A fixed number of threads, each with an encoder object of its own, that
// take tasks first in, first out and encode each with
// COggEncoder::EncodeToPartial, or take its bytes from the encode cache. Used from the program's
// thread only: it submits, polls and stops; the threads touch nothing but their task.
class CEncodingPool {
 public:
  CEncodingPool();
  // Stops the pool (see Stop).
  ~CEncodingPool();
  CEncodingPool(const CEncodingPool&) = delete;
  CEncodingPool& operator=(const CEncodingPool&) = delete;

  // Starts up to `threads` threads with encoder objects from `client`. For
  // `threads` of 1 or less no thread is started: Submit encodes on the
  // caller's thread before it returns, one file after another. With no
  // encoder object at all, every task submitted finishes at once as failed.
  void Start(COggEncoder& client, int threads) EXCLUDES(lock_);
  // Queues `task`, which must stay in place until it is finished or dropped.
  void Submit(CEncodingTask* task) EXCLUDES(lock_);
  // Marks every queued task dropped; running ones go on. No task is taken
  // afterwards.
  void DropQueued() EXCLUDES(lock_);
  // True once `task` has ended: encoded, failed or dropped by Stop.
  bool IsFinished(const CEncodingTask* task) EXCLUDES(lock_);
  // True when `task` was dropped by DropQueued or Stop before a thread took it.
  bool IsDropped(const CEncodingTask* task) EXCLUDES(lock_);
  // Tasks submitted and not yet taken by a thread.
  int GetQueuedCount() EXCLUDES(lock_);
  // The name of the task that has been encoding the longest, or "" when no
  // task is running.
  CString GetLongestRunning() EXCLUDES(lock_);
  // Waits until a task ends or `milliseconds` have passed.
  void WaitForChange(int milliseconds) EXCLUDES(lock_);
  // Marks every queued task dropped and waits for the running ones to end.
  // The pool takes no task afterwards; the threads end and release their
  // objects.
  void Stop() EXCLUDES(lock_);

 private:
  struct Worker;
  static void ThreadMain(void* argument);
  void Work(IOggEncoder* encoder) EXCLUDES(lock_);
  // Loads and encodes `task`; touches nothing but the task's own fields
  // other than its state, so it needs no lock.
  static void Encode(IOggEncoder* encoder, CEncodingTask* task);
  // Encode with the task's cache: the replacement from a valid entry, or
  // encoded (and queued to be stored).
  static EncodeOutcome EncodeThroughCache(IOggEncoder* encoder, CEncodingTask* task);
  CEncodingTask::State StateOf(const CEncodingTask* task) const REQUIRES(lock_) {
    return task->state_;
  }
  void SetState(CEncodingTask* task, CEncodingTask::State state) REQUIRES(lock_) {
    task->state_ = state;
  }

  // Shared by the program's thread and the encoding threads.
  platform::Lock lock_;
  platform::Condition changed_;  // a task was queued or ended, or the pool stops
  std::deque<CEncodingTask*> queue_ GUARDED_BY(lock_);
  std::vector<CEncodingTask*> running_ GUARDED_BY(lock_);  // in the order they were taken
  bool stopping_ GUARDED_BY(lock_) = false;
  // The program's thread alone: set by Start, cleared by Stop.
  std::vector<std::unique_ptr<Worker>> workers_;
  IOggEncoder* inline_encoder_ = nullptr;  // one reference, when no thread is used
};
