#include "clients/encoding_pool.h"

#include <algorithm>
#include <new>

struct CEncodingPool::Worker {
  CEncodingPool* pool = nullptr;
  IOggEncoder* encoder = nullptr;  // one reference, released when the thread ends
  platform::Thread thread;
};

CEncodingPool::CEncodingPool() = default;

CEncodingPool::~CEncodingPool() { Stop(); }

void CEncodingPool::Start(COggEncoder& client, int threads) {
  if (threads <= 1) {
    inline_encoder_ = client.CreateEncoderObject();
    return;
  }
  for (int i = 0; i < threads; ++i) {
    std::unique_ptr<Worker> worker(new (std::nothrow) Worker);
    if (!worker) break;
    worker->pool = this;
    worker->encoder = client.CreateEncoderObject();
    if (worker->encoder == nullptr) break;
    if (!worker->thread.Start(&CEncodingPool::ThreadMain, worker.get())) {
      worker->encoder->Release();
      break;
    }
    workers_.push_back(std::move(worker));
  }
}

void CEncodingPool::ThreadMain(void* argument) {
  Worker* worker = static_cast<Worker*>(argument);
  worker->pool->Work(worker->encoder);
  worker->encoder->Release();
  worker->encoder = nullptr;
}

void CEncodingPool::Work(IOggEncoder* encoder) {
  for (;;) {
    CEncodingTask* task = nullptr;
    {
      platform::ScopedLock hold(lock_);
      while (!stopping_ && queue_.empty()) changed_.WaitFor(lock_, 1000);
      if (queue_.empty()) return;  // stopping: queued tasks were dropped
      task = queue_.front();
      queue_.pop_front();
      SetState(task, CEncodingTask::State::kRunning);
      running_.push_back(task);
    }
    Encode(encoder, task);
    {
      platform::ScopedLock hold(lock_);
      SetState(task, CEncodingTask::State::kFinished);
      running_.erase(std::find(running_.begin(), running_.end(), task));
      changed_.WakeAll();
    }
  }
}

void CEncodingPool::Encode(IOggEncoder* encoder, CEncodingTask* task) {
  // Nothing here may show a message or touch a global: this runs on an
  // encoding thread.
  if (task->cache != nullptr) {
    task->outcome = EncodeThroughCache(encoder, task);
  } else {
    task->outcome = COggEncoder::LoadSource(task->source.get(), &task->image);
    if (task->succeeded()) {
      task->outcome = COggEncoder::EncodeToPartial(encoder, task->image, task->ratio,
                                                   task->ogg_path, &task->partial);
    }
  }
  task->source.reset();  // closes the file
  task->image.Free();    // the WAV image is not needed any more
}

EncodeOutcome CEncodingPool::EncodeThroughCache(IOggEncoder* encoder, CEncodingTask* task) {
  CFileReader* source = task->source.get();
  // The key is read from the file in pieces, so that a hit never holds the
  // whole WAV image.
  cache::CacheKey key;
  const bool keyed =
      source != nullptr &&
      task->cache->KeyOf(
          source->GetSize(),
          [source](uint64_t offset, void* destination, uint32_t n) {
            return n == 0 || (offset <= 0xFFFFFFFFu &&
                              source->ReadAt(static_cast<uint32_t>(offset), destination, n));
          },
          task->ratio, &key);
  if (keyed) {
    std::string ogg;
    // A hit is written exactly as the encoded bytes would be.
    if (task->cache->Lookup(task->row, key, &ogg)) {
      task->from_cache = true;
      return COggEncoder::WritePartial(ogg.data(), static_cast<uint32_t>(ogg.size()),
                                       task->ogg_path, &task->partial);
    }
  }
  EncodeOutcome outcome = COggEncoder::LoadSource(source, &task->image);
  if (outcome.result != EncodeOutcome::Result::kEncoded) return outcome;
  COggEncoder::CResultBuffer output;
  outcome = COggEncoder::EncodeToMemory(encoder, task->image, task->ratio, &output);
  if (outcome.result != EncodeOutcome::Result::kEncoded) return outcome;
  // Stored under the key of the very image encoded: a file that changed
  // since its key was read is never stored under the old one.
  cache::CacheKey image_key;
  if (keyed && task->cache->KeyOf(task->image.GetData(), static_cast<size_t>(task->image.GetSize()),
                                  task->ratio, &image_key)) {
    task->cache->QueueStore(task->row, image_key, output.GetData(),
                            static_cast<size_t>(output.GetSize()));
  }
  return COggEncoder::WritePartial(output.GetData(), static_cast<uint32_t>(output.GetSize()),
                                   task->ogg_path, &task->partial);
}

void CEncodingPool::Submit(CEncodingTask* task) {
  platform::ScopedLock hold(lock_);
  if (inline_encoder_ != nullptr && !stopping_) {
    Encode(inline_encoder_, task);
    SetState(task, CEncodingTask::State::kFinished);
    return;
  }
  if (workers_.empty() || stopping_) {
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
  changed_.WakeAll();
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
  changed_.WaitFor(lock_, milliseconds);
}

void CEncodingPool::DropQueued() {
  platform::ScopedLock hold(lock_);
  stopping_ = true;
  for (CEncodingTask* task : queue_) SetState(task, CEncodingTask::State::kDropped);
  queue_.clear();
  changed_.WakeAll();
}

void CEncodingPool::Stop() {
  DropQueued();
  for (std::unique_ptr<Worker>& worker : workers_) worker->thread.Join();
  workers_.clear();
  if (inline_encoder_ != nullptr) inline_encoder_->Release();
  inline_encoder_ = nullptr;
}
