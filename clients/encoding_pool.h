#pragma once

#include <cstdint>
#include <deque>
#include <memory>
#include <string>
#include <vector>

#include "base/cstring.h"
#include "clients/encode_work.h"
#include "ogg_encoder_interface.h"
#include "platform/threads.h"

class COggEncoder;

// One WAV file handed to the encoding threads: its work (set by the
// caller before Submit, left by the pool's thread; read by the caller once
// IsFinished answers true), and what the caller keeps of it for its own
// thread. The thread shows nothing: the caller tells a failure on its own
// thread (EncodeOutcome::DescribeFailure).
class CEncodingTask : public EncodeWork {
 public:
  CString source_path;  // the WAV file's path, for the messages
  CString name;         // shown in the status line

 private:
  friend class CEncodingPool;
  enum class State { kNew, kQueued, kRunning, kFinished, kDropped };
  // Touched only by the pool, under its lock: through StateOf and SetState,
  // which the analysis holds to it.
  State state_ = State::kNew;
};

// A fixed number of threads, each with encoder objects of its own (the
// streaming one, when Tunepress has it, and one of whole images), that
// take tasks first in, first out and do each one's work
// (encode_step::EncodeFile: encoded, or its bytes from the encode cache,
// measured when the task asks; or only measured).
// Used from the program's thread only: it submits, polls and stops; the
// threads touch nothing but their task.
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
  // Starts up to `threads` threads (for 1 or less: none, as Start) without
  // encoder objects, for tasks that only measure (EncodeWork::encode
  // false); a task that encodes fails there. Needs no component loaded.
  void StartMeasuring(int threads) EXCLUDES(lock_);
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
  // Start and StartMeasuring: encoder objects from `client`, or none.
  void StartThreads(COggEncoder* client, int threads) EXCLUDES(lock_);
  static void ThreadMain(void* argument);
  void Work(IOggEncoder* encoder, IOggStreamEncoder* stream_encoder) EXCLUDES(lock_);
  CEncodingTask::State StateOf(const CEncodingTask* task) const REQUIRES(lock_) {
    return task->state_;
  }
  void SetState(CEncodingTask* task, CEncodingTask::State state) REQUIRES(lock_) {
    task->state_ = state;
  }

  // Shared by the program's thread and the encoding threads.
  platform::Lock lock_;
  // A task was queued, or the pool stops: what the encoding threads wait
  // for (a task wakes one of them).
  platform::Condition work_;
  // A task ended, or the pool stops: what the program's thread waits for.
  platform::Condition changed_;
  std::deque<CEncodingTask*> queue_ GUARDED_BY(lock_);
  std::vector<CEncodingTask*> running_ GUARDED_BY(lock_);  // in the order they were taken
  bool stopping_ GUARDED_BY(lock_) = false;
  // The program's thread alone: set by Start, cleared by Stop.
  std::vector<std::unique_ptr<Worker>> workers_;
  bool inline_ = false;                                 // tasks run on the caller's thread
  IOggEncoder* inline_encoder_ = nullptr;               // one reference, or none for measuring
  IOggStreamEncoder* inline_stream_encoder_ = nullptr;  // the same, when Tunepress has one
};
