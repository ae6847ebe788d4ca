#include "packwright/qpk_linker.h"

#include <new>

#include "packwright/qpk_writer.h"
#include "platform/file_system.h"

// The worker's view of its linker: the cancel event, the two names under
// the lock, and the progress.
class CQpkLinker::WorkerHost final : public CQpkWorkerHost {
 public:
  explicit WorkerHost(CQpkLinker& linker) : linker_(linker) {}
  bool TestCancel() override { return linker_.cancel_->TestAndConsume(); }
  void SetCurrentVolume(const std::string& name) override {
    platform::ScopedLock hold(linker_.lock_);
    Replace(&linker_.current_volume_, name);
  }
  void SetCurrentFile(const std::string& path) override {
    platform::ScopedLock hold(linker_.lock_);
    Replace(&linker_.current_file_, path);
  }
  void SetProgress(int32_t percent) override { linker_.progress_.store(percent); }

 private:
  // Call it with the linker's lock held.
  static void Replace(std::string* name, const std::string& text) {
    try {
      *name = text;
    } catch (const std::bad_alloc&) {
      name->clear();  // a name is only shown; the link goes on
    }
  }

  CQpkLinker& linker_;
};

CQpkLinker::CQpkLinker() = default;

CQpkLinker::~CQpkLinker() {
  if (worker_) worker_->Join();
  // Companions of a link that never ran are not put in place.
  for (const platform::Replacement& companion : placement_.companions) {
    platform::RemoveFile(companion.temporary.c_str());
  }
}

int32_t CQpkLinker::AddRef() { return references_.fetch_add(1) + 1; }

int32_t CQpkLinker::Release() {
  int32_t count = references_.fetch_sub(1) - 1;
  if (count > 0) return count;
  Cancel();
  delete this;
  return 0;
}

bool CQpkLinker::WorkerRunning() const { return worker_ && worker_->IsRunning(); }

bool CQpkLinker::Register(int32_t volume, int32_t link, const char* path) {
  if (WorkerRunning()) return false;
  return registry_.Register(volume, link, path);
}

bool CQpkLinker::RegisterExamined(int32_t volume, int32_t link, const char* path, uint64_t size,
                                  uint64_t write_time) {
  if (WorkerRunning()) return false;
  platform::FileFacts examined;
  examined.size = size;
  examined.write_time = write_time;
  return registry_.Register(volume, link, path, &examined);
}

bool CQpkLinker::SetBaseName(const char* base_name) {
  if (WorkerRunning()) return false;
  try {
    base_name_ = base_name != nullptr ? base_name : "";
  } catch (const std::bad_alloc&) {
    return false;
  }
  return true;
}

bool CQpkLinker::Start() {
  if (WorkerRunning() || registry_.empty()) return false;
  try {
    if (cancel_) cancel_->Reset();
    cancel_.reset(new platform::AutoResetEvent);
    // The earlier worker has ended; joining releases its thread.
    if (worker_) worker_->Join();
    worker_.reset(new platform::Thread);
  } catch (const std::bad_alloc&) {
    return false;
  }
  // A start that fails leaves the earlier link's progress and code alone.
  const int32_t previous_progress = progress_.load();
  const int32_t previous_error = error_.load();
  progress_.store(0);
  error_.store(kLinkOk);
  if (!worker_->Start(&CQpkLinker::WorkerMain, this)) {
    worker_.reset();
    progress_.store(previous_progress);
    error_.store(previous_error);
    return false;
  }
  return true;
}

void CQpkLinker::WorkerMain(void* self) {
  CQpkLinker& linker = *static_cast<CQpkLinker*>(self);
  WorkerHost host(linker);
  int32_t result = WriteQpkVolumes(linker.registry_, linker.base_name_, host, linker.placement_);
  // The companions were put in place or removed: a later link has its own.
  linker.placement_.companions.clear();
  if (result != kLinkOk) linker.error_.store(result);
}

bool CQpkLinker::IsFinished(int32_t* error) {
  // The running state is read before the error code: the worker stores its
  // code before it ends, so a worker seen ended has its code in place. In
  // the other order a worker ending between the two reads would hand out 0.
  const bool running = WorkerRunning();
  if (error != nullptr) *error = error_.load();
  return !running;
}

bool CQpkLinker::AwaitFinished(int32_t milliseconds) {
  if (!worker_) return true;
  return worker_->WaitForEnd(milliseconds < 0 ? 0 : milliseconds);
}

bool CQpkLinker::Cancel() {
  if (!worker_) return false;
  if (cancel_) cancel_->Signal();
  worker_->Join();
  return true;
}

int32_t CQpkLinker::GetProgress() { return progress_.load(); }

bool CQpkLinker::AddCompanionFile(const char* temporary, const char* final_path) {
  if (WorkerRunning() || temporary == nullptr || final_path == nullptr) return false;
  try {
    placement_.companions.push_back(platform::Replacement{temporary, final_path});
  } catch (const std::bad_alloc&) {
    return false;
  }
  return true;
}

bool CQpkLinker::SetJournal(const char* path) {
  if (WorkerRunning()) return false;
  try {
    placement_.journal = path != nullptr ? path : "";
  } catch (const std::bad_alloc&) {
    return false;
  }
  return true;
}

bool CQpkLinker::SetRewriteAll(bool rewrite_all) {
  if (WorkerRunning()) return false;
  placement_.rewrite_all = rewrite_all;
  return true;
}

int32_t CQpkLinker::GetVolumeState(int32_t volume) {
  if (WorkerRunning() || registry_.empty() || volume < 1 || volume > qpk::kVolumeCount) {
    return kVolumeNotLinked;
  }
  return registry_.volume(volume).state;
}

uint64_t CQpkLinker::GetVolumeSize(int32_t volume) {
  if (WorkerRunning() || registry_.empty() || volume < 1 || volume > qpk::kVolumeCount) return 0;
  return registry_.volume(volume).size;
}

void CQpkLinker::GetCurrentFile(IStringSlots* out) {
  if (out == nullptr) return;
  platform::ScopedLock hold(lock_);
  out->SetText(current_file_.c_str());
}

void CQpkLinker::GetCurrentVolume(IStringSlots* out) {
  if (out == nullptr) return;
  platform::ScopedLock hold(lock_);
  out->SetText(current_volume_.c_str());
}
