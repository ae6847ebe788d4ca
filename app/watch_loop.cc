#include "app/watch_loop.h"

#include <algorithm>

#include "platform/file_system.h"
#include "platform/path_text.h"

namespace {

using platform::FolderChange;
using platform::FolderChangeKind;

// The limits file beside the script (audio/audio_settings.cc reads it).
const char kSettingsName[] = "sonbinder.ini";

char UpperAscii(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }

bool SameNameIgnoringCase(const std::string& a, const std::string& b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    if (UpperAscii(a[i]) != UpperAscii(b[i])) return false;
  }
  return true;
}

bool IsWaveName(const std::string& name) {
  return name.size() > 4 && SameNameIgnoringCase(name.substr(name.size() - 4), ".wav");
}

// `path` with '/' separators and none at its end, except a root ("/",
// "C:/"), which keeps it.
std::string WithoutEndSeparator(const std::string& path) {
  std::string slashed = platform::ToSlashSeparators(path);
  while (slashed.size() > 1 && slashed.back() == '/' && slashed[slashed.size() - 2] != ':') {
    slashed.pop_back();
  }
  return slashed;
}

// The folder that holds `path` (as WithoutEndSeparator gives it) and the
// last name in it; false for a root or a bare name.
bool SplitLastName(const std::string& path, std::string* parent, std::string* name) {
  const size_t slash = path.find_last_of('/');
  if (slash == std::string::npos || slash + 1 >= path.size()) return false;
  *name = path.substr(slash + 1);
  *parent = path.substr(0, slash);
  if (parent->empty() || parent->back() == ':') *parent += '/';
  return true;
}

WatchedFolderRule* RuleFor(std::vector<WatchedFolderRule>* rules, const std::string& path) {
  for (WatchedFolderRule& rule : *rules) {
    if (rule.path == path) return &rule;
  }
  WatchedFolderRule rule;
  rule.path = path;
  rules->push_back(rule);
  return &rules->back();
}

}  // namespace

std::vector<WatchedFolderRule> PlanWatch(const WatchTargets& targets) {
  std::vector<WatchedFolderRule> rules;
  const std::string script_folder = WithoutEndSeparator(targets.script_folder);
  RuleFor(&rules, script_folder)->script_files = true;
  for (const std::string& row : targets.row_folders) {
    std::string joined = script_folder;
    if (joined.empty() || joined.back() != '/') joined += '/';
    const std::string folder = WithoutEndSeparator(joined + platform::ToSlashSeparators(row));
    RuleFor(&rules, folder)->wave_files = true;
    std::string parent;
    std::string name;
    if (!SplitLastName(folder, &parent, &name) || name == "." || name == "..") continue;
    WatchedFolderRule* holder = RuleFor(&rules, parent);
    bool known = false;
    for (const std::string& listed : holder->folder_names) known = known || listed == name;
    if (!known) holder->folder_names.push_back(name);
  }
  return rules;
}

bool MattersToRun(const WatchedFolderRule& rule, const std::string& script_name,
                  const FolderChange& change) {
  if (change.kind == FolderChangeKind::kRescan || change.kind == FolderChangeKind::kFolderGone) {
    return true;
  }
  // A polled folder that came or went.
  if (change.name.empty()) return true;
  if (rule.script_files && (SameNameIgnoringCase(change.name, script_name) ||
                            SameNameIgnoringCase(change.name, kSettingsName))) {
    return true;
  }
  if (rule.wave_files && IsWaveName(change.name)) return true;
  // A row's folder matters as a name only: what is written inside it shows
  // in its own watch, and its "ogg" folder is the program's.
  if (change.kind == FolderChangeKind::kNamed) {
    for (const std::string& name : rule.folder_names) {
      if (SameNameIgnoringCase(change.name, name)) return true;
    }
  }
  return false;
}

CWatchLoop::CWatchLoop(int poll_milliseconds)
    : poll_milliseconds_(poll_milliseconds), watch_(new platform::FolderWatch(poll_milliseconds)) {}

CWatchLoop::~CWatchLoop() = default;

void CWatchLoop::Follow(const WatchTargets& targets) {
  if (has_targets_ && targets == targets_ && !rebuild_ && !watch_->HasLostFolder()) return;
  rebuild_ = false;
  targets_ = targets;
  has_targets_ = true;
  rules_ = PlanWatch(targets);
  watch_.reset(new platform::FolderWatch(poll_milliseconds_));
  for (const WatchedFolderRule& rule : rules_) watch_->Add(rule.path.c_str());
}

CWatchLoop::FileLook CWatchLoop::LookAt(const std::string& path, bool read_header) {
  FileLook look;
  platform::FileFacts facts;
  // The name's own facts, without an open: on Windows an open for reading
  // would stand in the way of an editor that opens the file to write it.
  if (!platform::GetOwnPlainFileFacts(path.c_str(), &facts) &&
      !platform::GetReadableFileFacts(path.c_str(), &facts)) {
    return look;
  }
  look.exists = true;
  look.size = facts.size;
  look.time = facts.write_time;
  if (!read_header) return look;
  platform::FileHandle file = platform::OpenFileForRead(path.c_str());
  if (file == platform::kInvalidFile) return look;
  // "RIFF", the size of what follows, "WAVE": a file shorter than its header
  // says is still being written (or cut, which the run reports).
  unsigned char header[12];
  uint32_t done = 0;
  if (platform::ReadFile(file, header, sizeof(header), &done) && done == sizeof(header) &&
      header[0] == 'R' && header[1] == 'I' && header[2] == 'F' && header[3] == 'F') {
    const uint64_t riff = static_cast<uint64_t>(header[4]) | static_cast<uint64_t>(header[5]) << 8 |
                          static_cast<uint64_t>(header[6]) << 16 |
                          static_cast<uint64_t>(header[7]) << 24;
    look.whole = riff + 8 <= facts.size;
  }
  platform::CloseFile(file);
  return look;
}

void CWatchLoop::TakeChanges(const std::vector<FolderChange>& changes) {
  for (const FolderChange& change : changes) {
    const WatchedFolderRule* rule =
        change.folder < rules_.size() ? &rules_[change.folder] : nullptr;
    if (change.kind != FolderChangeKind::kRescan &&
        (rule == nullptr || !MattersToRun(*rule, targets_.script_name, change))) {
      continue;
    }
    // A folder that went, came or was renamed: the system's watch may be on
    // another folder now.
    if (change.kind != FolderChangeKind::kWritten &&
        (change.name.empty() || (rule != nullptr && !IsWaveName(change.name) &&
                                 !SameNameIgnoringCase(change.name, targets_.script_name) &&
                                 !SameNameIgnoringCase(change.name, kSettingsName)))) {
      rebuild_ = true;
    }
    if (!pending_) waiting_for_incomplete_ = false;
    pending_ = true;
    last_change_ = Clock::now();
    // A WAV file that changed is looked at until it holds still.
    if (rule != nullptr && rule->wave_files && IsWaveName(change.name)) {
      std::string path = rule->path;
      if (path.empty() || path.back() != '/') path += '/';
      path += change.name;
      if (changed_files_.find(path) == changed_files_.end())
        changed_files_[path] = LookAt(path, false);
    }
  }
}

bool CWatchLoop::FilesAtRest(bool* incomplete) {
  bool at_rest = true;
  *incomplete = false;
  for (auto& entry : changed_files_) {
    FileLook now = LookAt(entry.first, false);
    if (!(now == entry.second)) at_rest = false;
    entry.second = now;
    // Its header only once it holds still: the file is opened then alone.
    if (at_rest && now.exists) now = LookAt(entry.first, true);
    if (now.exists && !now.whole) *incomplete = true;
  }
  return at_rest;
}

WatchWake CWatchLoop::WaitForChange(const std::function<bool()>& pump,
                                    const std::function<bool()>& requested,
                                    int limit_milliseconds) {
  const Clock::time_point limit = Clock::now() + std::chrono::milliseconds(limit_milliseconds);
  for (;;) {
    if (!pump()) return WatchWake::kClosed;
    if (requested()) return WatchWake::kRequested;
    int wait = -1;
    if (pending_) {
      const auto quiet =
          std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - last_change_);
      if (quiet.count() >= kQuietMilliseconds) {
        bool incomplete = false;
        if (!FilesAtRest(&incomplete)) {
          // Still being written: another quiet time from now.
          last_change_ = Clock::now();
          continue;
        }
        if (incomplete) {
          if (!waiting_for_incomplete_) {
            waiting_for_incomplete_ = true;
            incomplete_since_ = Clock::now();
          }
          const auto held = std::chrono::duration_cast<std::chrono::milliseconds>(
              Clock::now() - incomplete_since_);
          if (held.count() < kIncompleteMilliseconds) {
            last_change_ = Clock::now();
            continue;
          }
        }
        pending_ = false;
        waiting_for_incomplete_ = false;
        changed_files_.clear();
        return WatchWake::kChanged;
      }
      wait = kQuietMilliseconds - static_cast<int>(quiet.count());
    }
    if (limit_milliseconds >= 0) {
      const auto left =
          std::chrono::duration_cast<std::chrono::milliseconds>(limit - Clock::now()).count();
      if (left <= 0) return WatchWake::kTimedOut;
      if (wait < 0 || left < wait) wait = static_cast<int>(left);
    }
    std::vector<FolderChange> changes;
    watch_->Wait(wait, &changes);
    TakeChanges(changes);
  }
}
