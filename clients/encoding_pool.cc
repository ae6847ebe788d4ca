/*
 * Runs encoding tasks either on worker threads or, for a thread count of 1 or less, inside Submit
 * itself. Submit puts a task in queue_, a worker in Work moves it to running_, hands it to
 * encode_step::EncodeFile without holding the lock, then marks it finished and wakes whoever sits
 * in WaitForChange. The pool keeps bare task pointers and never frees them. Once stopping_ is set
 * it stays set, so a stopped pool cannot be started again.
 */
#include "clients/encoding_pool.h"

#include <algorithm>
#include <new>

#include "clients/encode_step.h"
#include "clients/ogg_encoder.h"
#include "platform/memory_status.h"

struct CEncodingPool::Worker {
  CEncodingPool* pool = nullptr;
  IOggEncoder* encoder = nullptr;               // one reference, released when the thread ends
  IOggStreamEncoder* stream_encoder = nullptr;  // the same, when Tunepress has one
  platform::Thread thread;
};

CEncodingPool::CEncodingPool() = default;

CEncodingPool::~CEncodingPool() { Stop(); }

void CEncodingPool::Start(COggEncoder& client, int threads) { StartThreads(&client, threads); }

void CEncodingPool::StartMeasuring(int threads) { StartThreads(nullptr, threads); }

void CEncodingPool::StartThreads(COggEncoder* client, int threads) {
  if (threads <= 1) {
    inline_encoder_ = client != nullptr ? client->CreateEncoderObject() : nullptr;
    if (inline_encoder_ != nullptr) inline_stream_encoder_ = client->CreateStreamEncoderObject();
    // A null client means measuring, which needs no encoder, so inline work is allowed. A client
    // that yields no encoder leaves inline_ false, and Submit then fails each task.
    inline_ = client == nullptr || inline_encoder_ != nullptr;
    return;
  }
  // Each thread sets up and frees an encoder's state for every file.
  platform::KeepFreedMemoryForReuse();
  // A failure ends the loop but keeps the threads already running: if 3 are asked for and the
  // third fails, two serve the queue. If the first fails, workers_ stays empty.
  for (int i = 0; i < threads; ++i) {
    std::unique_ptr<Worker> worker(new (std::nothrow) Worker);
    if (!worker) break;
    worker->pool = this;
    if (client != nullptr) {
      worker->encoder = client->CreateEncoderObject();
      if (worker->encoder == nullptr) break;
      worker->stream_encoder = client->CreateStreamEncoderObject();
    }
    // The thread keeps this raw pointer. It stays valid when workers_ grows, because the vector
    // moves the unique_ptr and not the Worker.
    if (!worker->thread.Start(&CEncodingPool::ThreadMain, worker.get())) {
      if (worker->encoder != nullptr) worker->encoder->Release();
      if (worker->stream_encoder != nullptr) worker->stream_encoder->Release();
      break;
    }
    workers_.push_back(std::move(worker));
  }
}

void CEncodingPool::ThreadMain(void* argument) {
  Worker* worker = static_cast<Worker*>(argument);
  worker->pool->Work(worker->encoder, worker->stream_encoder);
  if (worker->encoder != nullptr) worker->encoder->Release();
  worker->encoder = nullptr;
  if (worker->stream_encoder != nullptr) worker->stream_encoder->Release();
  worker->stream_encoder = nullptr;
}

void CEncodingPool::Work(IOggEncoder* encoder, IOggStreamEncoder* stream_encoder) {
  for (;;) {
    CEncodingTask* task = nullptr;
    {
      platform::ScopedLock hold(lock_);
      while (!stopping_ && queue_.empty()) work_.WaitFor(lock_, 1000);
      // The wait ends only with a task at hand or with stopping_ set, so an empty queue here means
      // the thread should end.
      if (queue_.empty()) return;  // stopping: queued tasks were dropped
      task = queue_.front();
      queue_.pop_front();
      SetState(task, CEncodingTask::State::kRunning);
      running_.push_back(task);
    }
    encode_step::EncodeFile(encoder, stream_encoder, task);
    {
      platform::ScopedLock hold(lock_);
      // Set under the lock after EncodeFile has returned, so a caller that sees kFinished also
      // sees the results the thread wrote.
      SetState(task, CEncodingTask::State::kFinished);
      // Erasing keeps the order of the rest, which GetLongestRunning relies on when it takes the
      // front.
      running_.erase(std::find(running_.begin(), running_.end(), task));
      changed_.WakeAll();
    }
  }
}

void CEncodingPool::Submit(CEncodingTask* task) {
  platform::ScopedLock hold(lock_);
  if (inline_ && !stopping_) {
    encode_step::EncodeFile(inline_encoder_, inline_stream_encoder_, task);
    SetState(task, CEncodingTask::State::kFinished);
    return;
  }
  if (workers_.empty() || stopping_) {
    // A fresh outcome reads as failed; the task's source is not touched.
    task->outcome = EncodeOutcome();
    SetState(task, stopping_ ? CEncodingTask::State::kDropped : CEncodingTask::State::kFinished);
    return;
  }
  try {
    queue_.push_back(task);
  } catch (const std::bad_alloc&) {
    task->outcome = EncodeOutcome();
    SetState(task, CEncodingTask::State::kFinished);
    return;
  }
  SetState(task, CEncodingTask::State::kQueued);
  work_.WakeOne();
}

bool CEncodingPool::IsFinished(const CEncodingTask* task) {
  platform::ScopedLock hold(lock_);
  return StateOf(task) == CEncodingTask::State::kFinished ||
         StateOf(task) == CEncodingTask::State::kDropped;
}

bool CEncodingPool::IsDropped(const CEncodingTask* task) {
  platform::ScopedLock hold(lock_);
  return StateOf(task) == CEncodingTask::State::kDropped;
}

int CEncodingPool::GetQueuedCount() {
  platform::ScopedLock hold(lock_);
  return static_cast<int>(queue_.size());
}

CString CEncodingPool::GetLongestRunning() {
  platform::ScopedLock hold(lock_);
  return running_.empty() ? CString() : running_.front()->name;
}

void CEncodingPool::WaitForChange(int milliseconds) {
  platform::ScopedLock hold(lock_);
  // May return with nothing changed, and a task that ended before the wait began gives no wake, so
  // callers ask IsFinished again in a loop.
  changed_.WaitFor(lock_, milliseconds);
}

void CEncodingPool::DropQueued() {
  platform::ScopedLock hold(lock_);
  stopping_ = true;
  for (CEncodingTask* task : queue_) SetState(task, CEncodingTask::State::kDropped);
  queue_.clear();
  work_.WakeAll();
  changed_.WakeAll();
}

void CEncodingPool::Stop() {
  // Must come before the joins: idle workers leave Work only once stopping_ is set.
  DropQueued();
  for (std::unique_ptr<Worker>& worker : workers_) worker->thread.Join();
  workers_.clear();
  if (inline_encoder_ != nullptr) inline_encoder_->Release();
  inline_encoder_ = nullptr;
  inline_ = false;
  if (inline_stream_encoder_ != nullptr) inline_stream_encoder_->Release();
  inline_stream_encoder_ = nullptr;
}
