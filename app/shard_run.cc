/*
 * Takes one shard of a project from its script to the encode cache: the project is checked, its
 * "ogg" files are listed and split, and this shard's share is encoded through a pool. Check and
 * Encode are separate calls, and the elapsed time runs from the construction, so it covers both.
 * During Encode the calling thread submits tasks, pumps events and collects the ended tasks; the
 * tally is changed there alone. The result depends on what the cache finally holds, not on how
 * many files were encoded.
 */
#include "app/shard_run.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <list>
#include <memory>
#include <new>
#include <set>
#include <utility>

#include "app/encoding_threads.h"
#include "app/project_check.h"
#include "audio/wave_file.h"
#include "base/error_report.h"
#include "base/file_list.h"
#include "base/file_reader.h"
#include "clients/encoding_pool.h"
#include "platform/console.h"
#include "platform/memory_status.h"
#include "platform/text_encoding.h"
#include "script/link_script.h"
#include "script/ogg_name.h"
#include "ui/message_pump.h"

namespace {

// How long the program's thread waits for the encoding threads, or for the
// cache's stores, before it pumps events again.
constexpr int kPumpMilliseconds = 50;
// The row under which the cache counts the shard's files: the shard counts
// the whole share as one.
constexpr int kCacheRow = 0;

}  // namespace

std::string FormatShardSummary(const ShardTally& tally) {
  char text[1024];
  // The casts are needed because %llu takes unsigned long long, which uint64_t is not on every
  // platform.
  std::snprintf(text, sizeof(text),
                "sonBinder: shard %d/%d summary\n"
                "  share: %d of %d files, %llu of %llu bytes of WAV data\n"
                "  already in the cache: %d\n"
                "  encoded: %d\n"
                "  stored: %d\n"
                "  errors: %d\n"
                "  elapsed %.2f s\n",
                tally.index, tally.count, tally.files, tally.project_files,
                static_cast<unsigned long long>(tally.bytes),
                static_cast<unsigned long long>(tally.project_bytes), tally.in_cache, tally.encoded,
                tally.stored, tally.errors, tally.elapsed_seconds);
  return text;
}

// A thread count below 1 becomes 1. The index and count are taken as given, so the caller must
// keep the index within 1 to count, or no file matches the shard.
CShardRun::CShardRun(COutputWindow& window, int index, int count, int threads, bool quiet)
    : window_(window),
      started_(std::chrono::steady_clock::now()),
      threads_(threads < 1 ? 1 : threads),
      quiet_(quiet) {
  tally_.index = index;
  tally_.count = count;
}

bool CShardRun::Check(const CString& script_file_name) {
  ListProblems(true);
  CProjectCheck check;
  check.SetThreads(threads_);
  // The result is held back so that the listing is switched off again whether or not the check
  // passes.
  const bool passed = check.Run(script_file_name);
  ListProblems(false);
  return passed;
}

// Stops at the first file it cannot read instead of skipping it: the split depends on every file's
// weight, so a shard that left one out could cut the project differently from the others. After
// false, `files` may hold part of the list.
bool CShardRun::ListFiles(const CString& script_file_name, std::vector<ProjectFile>* files) {
  CLinkScript script;
  if (!script.Load(script_file_name)) return false;
  std::set<std::pair<std::string, int32_t>> listed;
  for (int i = 0; i < script.GetCount(); ++i) {
    const CCategoryEntry& entry = *script.GetEntry(i);
    if (!entry.ogg) continue;
    CFileList list;
    list.List(entry.source_folder, "*.wav");  // a name it cannot take is reported
    if (!list.IsComplete()) return false;
    const CString output_folder = OggFolderOf(entry.source_folder);
    for (int n = 0; n < list.GetCount(); ++n) {
      ProjectFile file;
      file.source_path = entry.source_folder + list.GetName(n);
      file.item.name = file.source_path.GetText();
      file.item.ratio = entry.ratio;
      // A row of the same folder and ratio as another encodes the same files.
      if (!listed.insert({file.item.name, file.item.ratio}).second) continue;
      CFileReader reader;
      // This text stands for a failed open; ReadFrom is handed the pointer to put its own reason
      // there.
      const char* failure = "ファイルが開けません";
      std::unique_ptr<CWaveFile> wave;
      if (reader.Open(file.source_path)) wave = CWaveFile::ReadFrom(reader, &failure);
      CString ogg_name;
      if (!wave || !OggNameOf(list.GetName(n), &ogg_name)) {
        return ErrorBox("[%s] %s", file.source_path.GetText(),
                        wave ? "ogg圧縮に失敗しました" : failure);
      }
      file.item.weight = wave->data_size;
      file.ogg_path = output_folder + ogg_name;
      files->push_back(std::move(file));
    }
  }
  return true;
}

// The tally is added to and not reset, so one object serves one call. Once the pool is started,
// every way out passes through its Stop().
StepResult CShardRun::Encode(const CString& script_file_name, COggEncoder& encoder,
                             cache::CEncodeCache* cache) {
  std::vector<ProjectFile> files;
  if (!ListFiles(script_file_name, &files)) return StepResult::kFailed;
  std::vector<ShardItem> items;
  for (const ProjectFile& file : files) items.push_back(file.item);
  const std::vector<int> split = SplitIntoShards(items, tally_.count);
  // The share, longest first: the threads end together.
  std::vector<const ProjectFile*> share;
  // The project's totals count every file, before other shards' files are skipped. Shards are
  // numbered from 0 in the split and from 1 in the tally: shard 2 of 3 takes the files marked 1.
  // The share points into `files`, which must not change from here on.
  for (size_t i = 0; i < files.size(); ++i) {
    ++tally_.project_files;
    tally_.project_bytes += files[i].item.weight;
    if (split[i] != tally_.index - 1) continue;
    share.push_back(&files[i]);
    ++tally_.files;
    tally_.bytes += files[i].item.weight;
  }
  // Name and ratio settle equal weights, and ListFiles lets no such pair through twice, so the
  // order is fully determined. The heaviest file at the front also serves the memory estimate
  // below.
  std::sort(share.begin(), share.end(), [](const ProjectFile* a, const ProjectFile* b) {
    if (a->item.weight != b->item.weight) return a->item.weight > b->item.weight;
    if (a->item.name != b->item.name) return a->item.name < b->item.name;
    return a->item.ratio < b->item.ratio;
  });
  CString line;
  PrintLine(window_,
            line.Format("*** shard %d/%d: %d of %d files ***", tally_.index, tally_.count,
                        tally_.files, tally_.project_files)
                .GetText(),
            LogKind::kStage);

  // Without a cache that stores, encoding would be lost work.
  const bool storing = cache != nullptr && cache->IsStoring();
  CEncodingPool pool;
  int threads = threads_;
  if (storing && !share.empty()) {
    uint64_t left = 0;
    const bool known = platform::MemoryLeftForProcess(&left);
    // The count may be lowered to suit the memory left and the heaviest file; the limit on the
    // queue below follows the lowered count.
    threads = ThreadsWithinMemory(threads_, known, left, share.front()->item.weight);
    pool.Start(encoder, threads);
  }
  std::list<std::unique_ptr<CEncodingTask>> tasks;  // submitted, not yet finished
  int done = 0;
  // Tells one ended task; a failed file is told and the others go on.
  auto finish = [&](CEncodingTask& task) {
    ++done;
    // Tasks are dropped only on closing. They count as done for the progress, but neither as
    // encoded nor as an error.
    if (pool.IsDropped(&task)) return;
    if (!task.succeeded()) {
      // One failed file is one error, however many messages follow.
      ++tally_.errors;
      int32_t memory_wanted = 0;
      CString message;
      task.outcome.DescribeFailure(task.source_path, task.ogg_path, &memory_wanted, &message);
      if (memory_wanted > 0) CMemory::ReportAllocFailure(memory_wanted);
      if (message.GetLength() > 0) ErrorBox("%s", message.GetText());
      ErrorBox("[%s]ogg圧縮に失敗しました", task.source_path.GetText());
      return;
    }
    CString result;
    if (task.from_cache) {
      ++tally_.in_cache;
      result.Format("[%s] in the cache", task.source_path.GetText());
    } else {
      ++tally_.encoded;
      result.Format("[%s] encoded", task.source_path.GetText());
    }
    PrintLine(window_, result.GetText(), LogKind::kResult);
  };
  // Goes through the whole list, since a short file may end before a longer one submitted earlier.
  // Erasing from a std::list leaves the other entries in place.
  auto finish_ended = [&]() {
    for (auto it = tasks.begin(); it != tasks.end();) {
      if (!pool.IsFinished(it->get())) {
        ++it;
        continue;
      }
      finish(**it);
      it = tasks.erase(it);
    }
  };
  bool closed = false;
  for (size_t next = 0; storing && next < share.size();) {
    if (!PumpMessages()) {
      closed = true;
      break;
    }
    cache->ShowWarnings();
    finish_ended();
    // Once the cache stores no more, the rest is left to the link run.
    if (!cache->IsStoring()) break;
    // Each queued task holds an open reader, so the queue is kept to the number of threads. With 4
    // threads and 4 tasks queued, this waits up to 50 ms and comes back for the same file, as
    // `next` has not moved.
    if (pool.GetQueuedCount() >= threads) {
      pool.WaitForChange(kPumpMilliseconds);
      continue;
    }
    const ProjectFile& file = *share[next++];
    CString status;
    window_.SetFileStatus(status
                              .Format("sonBinder: shard %d/%d %d/%d %s", tally_.index, tally_.count,
                                      done, tally_.files, file.source_path.GetText())
                              .GetText(),
                          done, tally_.files);
    std::unique_ptr<CEncodingTask> task(new (std::nothrow) CEncodingTask);
    std::unique_ptr<CFileReader> reader(new (std::nothrow) CFileReader);
    // Running out of memory ends the submitting, while a file that does not open costs only
    // itself. The tasks already submitted are still collected below, and the files left out show
    // up in not_stored().
    if (!task || !reader) {
      ErrorBox("メモリが足りません(CShardRun::Encode())");
      ++tally_.errors;
      break;
    }
    if (!reader->Open(file.source_path)) {
      ErrorBox("[%s] ファイルが開けません", file.source_path.GetText());
      ++tally_.errors;
      continue;
    }
    task->source = std::move(reader);
    task->source_path = file.source_path;
    task->ratio = file.item.ratio;
    task->ogg_path = file.ogg_path;
    task->name = file.source_path;
    task->cache = cache;
    task->row = kCacheRow;
    task->store_only = true;
    tasks.push_back(std::move(task));
    // The list owns the task and the pool gets a plain pointer, so the entry must stay until
    // finish_ended() sees it finished. `task` itself is empty after the move.
    pool.Submit(tasks.back().get());
  }
  if (closed) pool.DropQueued();
  // Closing drops only what is still queued; the tasks already being encoded are waited for. Once
  // closed, events are pumped no more.
  while (!tasks.empty()) {
    finish_ended();
    if (tasks.empty()) break;
    pool.WaitForChange(kPumpMilliseconds);
    if (cache != nullptr) cache->ShowWarnings();
    if (!closed && !PumpMessages()) {
      closed = true;
      pool.DropQueued();
    }
  }
  pool.Stop();
  if (closed) return StepResult::kClosed;  // the run drops the stores
  if (cache != nullptr) {
    while (!cache->WaitForStores(kPumpMilliseconds)) {
      if (!PumpMessages()) return StepResult::kClosed;
    }
    // The counts are final, and every fault is told, before the summary.
    cache->Finish();
    const cache::CEncodeCache::Counts counts = cache->GetCounts(kCacheRow);
    // Taken from the cache, since an encoded file may still fail to be stored. With a share of 14,
    // 3 found in the cache, 11 encoded and 10 stored, not_stored() is 14 - 3 - 10 = 1 and the
    // shard fails.
    tally_.stored = counts.stores;
    tally_.errors += counts.errors;
  }
  tally_.elapsed_seconds =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - started_).count();
  if (!quiet_) window_.ShowSummary(FormatShardSummary(tally_).c_str());
  // Errors alone do not fail the shard; files missing from the cache do. An empty share gives 0
  // and is done, even without a cache.
  if (tally_.not_stored() == 0) return StepResult::kDone;
  line.Format(
      "sonbinder: shard %d/%d: %d of its %d files not stored in the cache; "
      "the link run encodes them itself\n",
      tally_.index, tally_.count, tally_.not_stored(), tally_.files);
  // The notice is given even when `quiet_` holds back the summary. Standard error gets it
  // converted from CP932 to UTF-8.
  if (window_.ShowsSummaryInLog()) {
    window_.ShowNotice(line.GetText());
  } else {
    platform::WriteStderr(platform::Cp932ToUtf8ForDisplay(line.GetText()));
  }
  return StepResult::kFailed;
}
