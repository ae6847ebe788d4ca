#include "app/category_job.h"

#include <charconv>
#include <cstring>
#include <new>
#include <optional>
#include <string>
#include <string_view>

#include "app/audio_check.h"
#include "app/encoding_threads.h"
#include "audio/source_rules.h"
#include "base/error_report.h"
#include "base/file_list.h"
#include "base/file_reader.h"
#include "base/path_too_long.h"
#include "clients/replacement_message.h"
#include "clients/timetable_store.h"
#include "platform/file_system.h"
#include "platform/memory_status.h"
#include "script/link_number.h"
#include "script/ogg_name.h"
#include "ui/message_pump.h"

CCategoryJob::CCategoryJob(CArchiveLinker& linker, COggEncoder& encoder, CTableWriter& table,
                           const CCategoryEntry& entry, COutputWindow& window, LinkKind kind,
                           int jobs)
    : linker_(linker),
      encoder_(encoder),
      table_(table),
      entry_(entry),
      window_(window),
      kind_(kind),
      jobs_(jobs < 1 ? 1 : jobs) {
  tally_.source_folder = entry.source_folder;
  tally_.ogg = entry.ogg;
  tally_.drive_index = entry.drive_index;
}

struct CCategoryJob::RowState {
  CString source;
  CString output_folder;
  int total = 0;  // files listed
  int done = 0;   // files finished
  // Read and checked, not yet finished, in listing order. Each file is held
  // by pointer: the threads hold its task's address.
  std::deque<std::unique_ptr<PendingFile>> pending;
  CEncodingPool pool;
  bool pool_started = false;
  CString progress_shown;
  const CFileList* list = nullptr;  // the row's files
  // The source folder, for looking its files up by name (with the
  // recorded facts only).
  std::unique_ptr<platform::FolderLookup> lookup;
  // The Ogg folder of an "ogg" row, for looking its files up by name.
  std::unique_ptr<platform::FolderLookup> output_lookup;
  std::string line;  // the result line in hand, its buffer kept from file to file
};

namespace {

// How long the program's thread waits for the encoding threads before it
// pumps events again.
constexpr int kPumpMilliseconds = 50;

// Appends `value` as printf's "%0<width>d" writes it (a minus sign first,
// counted in the width), without the cost of a formatted print per line.
void AppendZeroPadded(std::string* out, int32_t value, int width) {
  char digits[12];
  const char* end = std::to_chars(digits, digits + sizeof(digits), value).ptr;
  const char* first = digits;
  int length = static_cast<int>(end - digits);
  // Made in place, then appended at once: the widths are at most 8.
  char padded[24];
  char* p = padded;
  if (value < 0) {
    *p++ = '-';
    ++first;
  }
  for (int column = length; column < width && p < padded + 12; ++column) *p++ = '0';
  std::memcpy(p, first, static_cast<size_t>(end - first));
  p += end - first;
  out->append(padded, static_cast<size_t>(p - padded));
}

}  // namespace

namespace {

// Writes out the log lines a terminal holds back once the row is done,
// however it ends.
class LogFlushAtEnd {
 public:
  explicit LogFlushAtEnd(COutputWindow& window) : window_(window) {}
  ~LogFlushAtEnd() { window_.FlushLog(); }
  LogFlushAtEnd(const LogFlushAtEnd&) = delete;
  LogFlushAtEnd& operator=(const LogFlushAtEnd&) = delete;

 private:
  COutputWindow& window_;
};

}  // namespace

StepResult CCategoryJob::Run() {
  const LogFlushAtEnd flush(window_);
  const CString& source = entry_.source_folder;
  CString line;
  line.Format("*** %s実行開始 ***", source.GetText());
  PrintLine(window_, line.GetText(), LogKind::kStage);

  CFileList list;
  list.List(source, "*.wav");
  // A name that could not be taken has been reported; the row is not
  // linked with a file missing from it.
  if (!list.IsComplete()) return StepResult::kFailed;
  if (list.GetCount() == 0) {
    line.Format("[%s]にwavファイルがありません", source.GetText());
    PrintLine(window_, line.GetText(), LogKind::kProblem);
    RecordProblem(line.GetText());
    return StepResult::kFailed;
  }
  RowState row;
  row.source = source;
  row.output_folder = OggFolderOf(source);
  row.total = list.GetCount();
  row.list = &list;
  if (entry_.ogg) {
    COggEncoder::MakeOutputFolder(source);
    row.output_lookup.reset(new (std::nothrow) platform::FolderLookup(row.output_folder.GetText()));
  }
  if (facts_ != nullptr) {
    row.lookup.reset(new (std::nothrow) platform::FolderLookup(source.GetText()));
  }

  // At most jobs_ files wait, open, while jobs_ are being encoded (each
  // thread reads its file's image when it starts on it); files that need no
  // encoding may wait behind them, a few per thread.
  const size_t most_pending = static_cast<size_t>(jobs_) * 4 + 4;
  Failure read_failure;    // met in reading or checking a file
  Failure finish_failure;  // met in finishing a file
  bool finish_failed = false;
  bool closed = false;
  for (int i = 0; i < list.GetCount(); ++i) {
    if (cache_ != nullptr) cache_->ShowWarnings();
    if (!PumpMessages()) {
      closed = true;
      break;
    }
    if (!FinishDone(row, &finish_failure)) {
      finish_failed = true;
      break;
    }
    while (row.pool_started &&
           (row.pool.GetQueuedCount() >= jobs_ || row.pending.size() >= most_pending)) {
      if (!WaitAndPump(row)) {
        closed = true;
        break;
      }
      if (!FinishDone(row, &finish_failure)) {
        finish_failed = true;
        break;
      }
    }
    if (closed || finish_failed) break;
    if (!row.pool_started && window_.ShowsStatus()) {
      // Nothing is being encoded: the file in hand is the one to show.
      line.Format("sonBinder: %s %d/%d %s", source.GetText(), i + 1, row.total,
                  list.GetName(i).GetText());
      window_.SetFileStatus(line.GetText(), row.done, row.total);
    } else {
      // Every file, not only when the row waits for the threads: threads
      // that keep up with this one (or the one encoder of --jobs 1) never
      // make it wait.
      ShowProgress(row, list.GetName(i));
    }
    if (!ReadFile(row, list.GetName(i), &read_failure)) break;
    if (!FinishDone(row, &finish_failure)) {
      finish_failed = true;
      break;
    }
  }

  // A close stops the handing out of files; those being encoded are
  // finished. A failure met in reading or checking a file is shown only
  // once every file before it is done.
  if (closed) row.pool.DropQueued();
  while (!finish_failed) {
    if (!FinishDone(row, &finish_failure)) {
      finish_failed = true;
      break;
    }
    if (row.pending.empty()) break;
    const CEncodingTask* front = row.pending.front()->task.get();
    if (front != nullptr && row.pool.IsDropped(front)) break;
    if (!WaitAndPump(row)) {
      closed = true;
      row.pool.DropQueued();
    }
  }
  // What was encoded after a failure or a close is thrown away; the
  // message comes once the files in flight have ended.
  Abandon(row);
  if (finish_failed) {
    Show(finish_failure);
    return StepResult::kFailed;
  }
  if (closed) return StepResult::kClosed;
  if (read_failure.met) {
    Show(read_failure);
    return StepResult::kFailed;
  }
  if (audio_limits_ != nullptr && report_ != nullptr) {
    for (size_t i : AddLoudnessSpread(*audio_limits_, report_)) {
      const CString text =
          AudioProblemLine(source + report_->files[i].name, report_->files[i].problems.back());
      PrintLine(window_, text.GetText(), LogKind::kProblem);
      ++tally_.audio_problems;
    }
  }
  return StepResult::kDone;
}

bool CCategoryJob::ReadFile(RowState& row, const CString& name, Failure* failure) {
  std::unique_ptr<PendingFile> file(new (std::nothrow) PendingFile);
  if (!file) {
    failure->met = true;
    failure->box = "メモリが足りません(CCategoryJob::Run())";
    return false;
  }
  file->name = name;
  file->path = row.source + name;
  const CString& path = file->path;
  const std::string_view key(path.GetText(), static_cast<size_t>(path.GetLength()));
  // A source whose file facts are all as recorded was read and found so:
  // it is not opened. The facts are looked up before any open, so that a
  // record never joins what was read to facts of a later version.
  platform::FileIdentity identity;
  const bool looked =
      facts_ != nullptr && row.lookup != nullptr && row.lookup->Look(name.GetText(), &identity);
  if (looked) file->wave.reset(new (std::nothrow) CWaveFile);
  bool from_record = file->wave && facts_->Find(key, identity, file->wave.get());
  // A source still to be measured, or to be encoded, is read as any source
  // that is not recorded.
  if (from_record && audio_limits_ != nullptr) {
    from_record = measurements_->Find(path, identity.size, identity.write_time,
                                      audio_limits_->silence_dbfs, &file->measurement);
  }
  bool current = false;
  if (from_record && entry_.ogg && BrokenSourceRule(*file->wave, kind_ == kLinkKindB) == nullptr) {
    current =
        encoder_.IsCurrent(row.output_folder, name, identity.write_time, entry_.ratio,
                           &file->stored_facts, &file->stored_examined, row.output_lookup.get());
    from_record = current;
  }
  // The one open of a source that is read: its header here, its sample data
  // (when it is to be encoded or measured) on the encoding thread, through
  // the same handle.
  std::unique_ptr<CFileReader> reader;
  if (!from_record) {
    reader.reset(new (std::nothrow) CFileReader);
    const char* problem = reader ? "ファイルが開けません" : "解析用メモリが足りません";
    file->wave.reset();
    if (reader && reader->Open(path)) file->wave = CWaveFile::ReadFrom(*reader, &problem);
    if (!file->wave) {
      failure->met = true;
      failure->box.Format("[%s] %s", path.GetText(), problem);
      return false;
    }
    if (looked) facts_->Record(key, identity, *file->wave);
  }
  if (const char* broken = BrokenSourceRule(*file->wave, kind_ == kLinkKindB)) {
    failure->met = true;
    failure->red_line.Format("[%s]%s", path.GetText(), broken);
    return false;
  }
  ++tally_.checked;
  file->wav_size = from_record ? identity.size : reader->GetSize();
  file->write_time = from_record ? identity.write_time : reader->GetWriteTime();
  // A file remembered at this size and time is not measured again.
  bool measure = false;
  if (audio_limits_ != nullptr) {
    file->measured = measurements_->Find(path, file->wav_size, file->write_time,
                                         audio_limits_->silence_dbfs, &file->measurement);
    measure = !file->measured;
  }
  if (measure) {
    if (!MakeTask(*file, failure)) return false;
    file->task->measure.wanted = true;
    file->task->measure.wave = *file->wave;
    file->task->measure.silence_dbfs = audio_limits_->silence_dbfs;
  }
  if (!entry_.ogg) {
    file->stored_facts.size = file->wav_size;
    file->stored_facts.write_time = file->write_time;
    file->stored_examined = true;
  } else if (!current && !encoder_.IsCurrent(row.output_folder, name, file->write_time,
                                             entry_.ratio, &file->stored_facts,
                                             &file->stored_examined, row.output_lookup.get())) {
    CString ogg_name;
    if (!OggNameOf(name, &ogg_name)) {
      failure->met = true;
      failure->box.Format("[%s]ogg圧縮に失敗しました", path.GetText());
      return false;
    }
    // An Ogg file or a timetable marked read-only is never replaced: the
    // row stops before this file is encoded and anything of it touched.
    for (const CString& output :
         {row.output_folder + ogg_name, row.output_folder + kTimetableFileName}) {
      if (platform::IsReadOnlyFile(output.GetText())) {
        failure->met = true;
        failure->box = NotReplacedText(output.GetText(), platform::FileFailure::kReadOnly,
                                       NotReplacedConsequence::kNone);
        return false;
      }
    }
    // Not current, so not taken from the record: the source was opened.
    if (!MakeTask(*file, failure)) return false;
    CEncodingTask& task = *file->task;
    task.source = std::move(reader);
    task.source_path = path;
    task.ratio = entry_.ratio;
    task.ogg_path = row.output_folder + ogg_name;
    task.name = name;
    task.cache = cache_;
    task.row = cache_row_;
    task.durability =
        encoder_.DurabilityFor(row.output_folder, name, file->write_time, entry_.ratio);
    file->encoded = true;
  }
  if (measure && !file->encoded) {
    // Only measured, on the encoding threads, from the file in blocks (a
    // file still to be measured was opened).
    file->task->encode = false;
    file->task->source = std::move(reader);
    file->task->source_path = path;
    file->task->name = name;
  }
  file->submitted = file->encoded || measure;
  if (file->submitted && !row.pool_started) {
    // A "wav" row's threads only measure: they need no encoder object.
    if (entry_.ogg) {
      row.pool.Start(encoder_, EncodingThreadsFor(row));
    } else {
      row.pool.StartMeasuring(jobs_);
    }
    row.pool_started = true;
  }
  try {
    row.pending.push_back(std::move(file));
  } catch (const std::bad_alloc&) {
    failure->met = true;
    failure->box = "メモリが足りません(CCategoryJob::Run())";
    return false;
  }
  PendingFile& added = *row.pending.back();
  if (added.submitted) row.pool.Submit(added.task.get());
  return true;
}

bool CCategoryJob::MakeTask(PendingFile& file, Failure* failure) {
  if (file.task) return true;
  file.task.reset(new (std::nothrow) CEncodingTask);
  if (file.task) return true;
  failure->met = true;
  failure->box = "メモリが足りません(CCategoryJob::Run())";
  return false;
}

int CCategoryJob::EncodingThreadsFor(const RowState& row) const {
  if (jobs_ <= 1 || row.list == nullptr) return jobs_;
  // The largest file of the row, by the names' own look-ups (no file is
  // opened): only a row that has something to encode pays for them.
  uint64_t largest = 0;
  for (int i = 0; i < row.list->GetCount(); ++i) {
    platform::FileFacts facts;
    if (platform::GetOwnPlainFileFacts((row.source + row.list->GetName(i)).GetText(), &facts) &&
        facts.size > largest) {
      largest = facts.size;
    }
  }
  uint64_t left = 0;
  const bool known = platform::MemoryLeftForProcess(&left);
  return ThreadsWithinMemory(jobs_, known, left, largest);
}

bool CCategoryJob::FinishDone(RowState& row, Failure* failure) {
  while (!row.pending.empty()) {
    PendingFile& file = *row.pending.front();
    if (file.submitted) {
      if (!row.pool.IsFinished(file.task.get())) return true;
      // A dropped file and every one after it are thrown away.
      if (row.pool.IsDropped(file.task.get())) return true;
    }
    if (!Finish(row, file, failure)) return false;
    row.pending.pop_front();
  }
  return true;
}

bool CCategoryJob::Finish(RowState& row, PendingFile& file, Failure* failure) {
  // The name and path of the file that is stored: the WAV file's, or in an
  // "ogg" row its Ogg file's (set below), whose name is its path's end.
  std::optional<CString> ogg_path;
  const CString* stored_path = &file.path;
  const char* name = file.name.GetText();
  int name_length = file.name.GetLength();
  const char* action = "stored";
  if (entry_.ogg) {
    if (file.encoded) {
      CEncodingTask& task = *file.task;
      const bool encoded = task.succeeded();
      if (!encoded || !encoder_.Commit(row.output_folder, file.name, file.write_time, entry_.ratio,
                                       task.partial, task.durability)) {
        failure->met = true;
        // What the encoding thread met is told here, on the program's
        // thread, before the row's own message; a put-in-place that
        // failed here for the path's length says so after it.
        task.outcome.DescribeFailure(task.source_path, task.ogg_path, &failure->memory_wanted,
                                     &failure->box_before);
        failure->box.Format("[%s]ogg圧縮に失敗しました%s", file.path.GetText(),
                            encoded ? PathTooLongLine(task.ogg_path.GetText()).GetText() : "");
        return false;
      }
      file.encoded = false;  // in place: nothing of it is left to throw away
      if (task.from_cache) {
        ++tally_.fetched;
        action = "from cache";
      } else {
        ++tally_.encoded;
        action = "encoded";
      }
    } else {
      ++tally_.current;
      action = "current";
    }
    // A run that is killed loses at most the records of its last second. A
    // timetable that cannot be written has been reported there.
    if (!encoder_.GetTimetable().SaveWhenDue()) {
      failure->met = true;
      return false;
    }
    // x.wav becomes x.ogg; from here on the Ogg file is the one stored
    // (a name without the three bytes was refused before it got here).
    ogg_path.emplace(OggPathOf(row.output_folder, file.name));
    stored_path = &*ogg_path;
    const int folder_length = row.output_folder.GetLength();
    name_length = ogg_path->GetLength() - folder_length;
    if (name_length < 0) name_length = 0;  // the path found no memory (and said so)
    name = ogg_path->GetText() + (name_length > 0 ? folder_length : ogg_path->GetLength());
  }
  const CString& path = *stored_path;

  const LinkNumber link = LinkNumberOf(name, name_length, entry_.link_offset);
  if (!link.numbered) {
    failure->met = true;
    failure->box.Format("[%s]番号の取得に失敗しました", path.GetText());
    return false;
  }
  // A number outside the archive's range is refused by the registration.
  const int32_t number = link.link;
  if (!linker_.Register(path, number, entry_.drive_index,
                        file.stored_examined ? &file.stored_facts : nullptr)) {
    failure->met = true;
    failure->box.Format("[%s]リンカの登録に失敗しました。番号が２重登録されている可能性があります",
                        path.GetText());
    return false;
  }
  ++tally_.stored;

  const CWaveFile& wave = *file.wave;
  std::string& line = row.line;
  line.clear();
  AppendZeroPadded(&line, entry_.drive_index, 2);
  line += ":[";
  line.append(name, static_cast<size_t>(name_length));
  line += '(';
  AppendZeroPadded(&line, number, 5);
  if (kind_ == kLinkKindB) {
    table_.AddLoopRow(number, wave.loop_start, wave.loop_end, wave.loop_play_count);
    // "%02d:[%s(%05d)] (%08d-%08d:%04d)"
    line += ")] (";
    AppendZeroPadded(&line, wave.loop_start, 8);
    line += '-';
    AppendZeroPadded(&line, wave.loop_end, 8);
    line += ':';
    AppendZeroPadded(&line, wave.loop_play_count, 4);
    line += ')';
  } else {
    table_.AddCategoryRow(number, entry_.category);
    // "%02d:[%s(%05d)] category(%02d) "
    line += ")] category(";
    AppendZeroPadded(&line, entry_.category, 2);
    line += ") ";
  }
  PrintLine(window_, line.c_str(), LogKind::kResult);
  ++row.done;
  if (report_ != nullptr || audio_limits_ != nullptr) ReportFinished(file, path, number, action);
  return true;
}

void CCategoryJob::ReportFinished(PendingFile& file, const CString& stored_path, int32_t link,
                                  const char* action) {
  ReportFile record;
  record.name = file.name;
  record.link = link;
  record.wav_bytes = file.wav_size;
  if (file.wave) SetReportFormat(*file.wave, &record);
  record.action = action;
  if (entry_.ogg) {
    platform::FileHandle ogg = platform::OpenFileForRead(stored_path.GetText());
    if (ogg != platform::kInvalidFile) {
      record.has_ogg = platform::GetFileSize(ogg, &record.ogg_bytes);
      platform::CloseFile(ogg);
    }
  }
  if (audio_limits_ != nullptr) {
    // Measured on a thread now: remembered for the next run. A file that
    // could not be measured (not PCM) is left so, as its header tells.
    if (!file.measured && file.task && file.task->measure.result == MeasureResult::kMeasured) {
      file.measured = true;
      file.measurement = file.task->measure.measurement;
      measurements_->Remember(file.path, file.wav_size, file.write_time, file.measurement);
    }
    if (file.measured) TakeMeasurement(file.measurement, *audio_limits_, &record);
    for (const AudioProblem& problem : record.problems) {
      PrintLine(window_, AudioProblemLine(file.path, problem).GetText(), LogKind::kProblem);
      ++tally_.audio_problems;
    }
  }
  if (report_ != nullptr) report_->files.push_back(record);
}

bool CCategoryJob::WaitAndPump(RowState& row) {
  ShowProgress(row, CString());
  row.pool.WaitForChange(kPumpMilliseconds);
  // A fault the encoding threads met in the cache is told here, on the
  // program's thread.
  if (cache_ != nullptr) cache_->ShowWarnings();
  return PumpMessages();
}

void CCategoryJob::Abandon(RowState& row) {
  row.pool.DropQueued();
  // The window stays live while the files in flight end.
  for (;;) {
    bool running = false;
    for (const std::unique_ptr<PendingFile>& file : row.pending) {
      if (file->submitted && !row.pool.IsFinished(file->task.get())) running = true;
    }
    if (!running) break;
    row.pool.WaitForChange(kPumpMilliseconds);
    PumpMessages();  // a second close ends the program at once
  }
  row.pool.Stop();
  for (const std::unique_ptr<PendingFile>& file : row.pending) {
    if (file->encoded && !row.pool.IsDropped(file->task.get()) && file->task->succeeded()) {
      COggEncoder::Discard(file->task->partial);
    }
  }
  row.pending.clear();
}

void CCategoryJob::ShowProgress(RowState& row, const CString& in_hand) {
  // Nothing to show it on: not even formatted.
  if (!window_.ShowsStatus()) return;
  // Files done of the row's files, and the file that has been encoding the
  // longest: the one the row waits for; while none is, the file in hand.
  CString shown = row.pool.GetLongestRunning();
  if (shown.GetLength() == 0) shown = in_hand;
  CString text;
  text.Format("sonBinder: %s %d/%d %s", row.source.GetText(), row.done, row.total, shown.GetText());
  if (text == row.progress_shown) return;
  row.progress_shown = text;
  window_.SetFileStatus(text.GetText(), row.done, row.total);
}

void CCategoryJob::Show(const Failure& failure) {
  if (failure.memory_wanted > 0) CMemory::ReportAllocFailure(failure.memory_wanted);
  if (failure.box_before.GetLength() > 0) ErrorBox("%s", failure.box_before.GetText());
  if (failure.box.GetLength() > 0) ErrorBox("%s", failure.box.GetText());
  if (failure.red_line.GetLength() > 0) {
    PrintLine(window_, failure.red_line.GetText(), LogKind::kProblem);
    RecordProblem(failure.red_line.GetText());
  }
}
