#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>

#include "archive_linker_interface.h"
#include "packwright/qpk_registry.h"
#include "packwright/qpk_writer.h"
#include "platform/threads.h"

// Packwright's one IArchiveLinker: a registry of files and the worker thread
// that writes them into QPK volumes. Destroyed by the last Release.
class CQpkLinker final : public IArchiveLinkerAwait {
 public:
  CQpkLinker();
  CQpkLinker(const CQpkLinker&) = delete;
  CQpkLinker& operator=(const CQpkLinker&) = delete;

  int32_t AddRef() override;
  int32_t Release() override;
  // Also false while the worker runs: it alone reads the registry then.
  bool Register(int32_t volume, int32_t link, const char* path) override;
  // Also false while the worker runs; true otherwise.
  bool SetBaseName(const char* base_name) override;
  // A successful start clears the progress and the error code of an
  // earlier link.
  bool Start() override;
  bool IsFinished(int32_t* error) override;
  bool AwaitFinished(int32_t milliseconds) override;
  bool Cancel() override;
  int32_t GetProgress() override;
  void GetCurrentFile(IStringSlots* out) override;
  void GetCurrentVolume(IStringSlots* out) override;
  bool AddCompanionFile(const char* temporary, const char* final_path) override;
  bool SetJournal(const char* path) override;
  bool SetRewriteAll(bool rewrite_all) override;
  int32_t GetVolumeState(int32_t volume) override;
  uint64_t GetVolumeSize(int32_t volume) override;
  // Also false while the worker runs.
  bool RegisterExamined(int32_t volume, int32_t link, const char* path, uint64_t size,
                        uint64_t write_time) override;

 private:
  class WorkerHost;

  ~CQpkLinker();
  static void WorkerMain(void* self);
  bool WorkerRunning() const;

  std::atomic<int32_t> references_{1};
  // While the worker runs, it alone uses the registry and the base name
  // (Register and SetBaseName refuse then); otherwise the caller's thread.
  CQpkRegistry registry_;
  std::string base_name_;
  QpkSetPlacement placement_;  // companions and journal of the next link
  // Written by the worker, read by the caller, each as one value.
  std::atomic<int32_t> progress_{0};
  std::atomic<int32_t> error_{kLinkOk};
  // The caller's thread alone; the worker only tests the event.
  std::unique_ptr<platform::Thread> worker_;
  std::unique_ptr<platform::AutoResetEvent> cancel_;
  // The lock guards the two names only; the worker never holds it during
  // file work.
  platform::Lock lock_;
  std::string current_file_ GUARDED_BY(lock_);
  std::string current_volume_ GUARDED_BY(lock_);
};
