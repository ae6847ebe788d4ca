#pragma once

#include <cstdint>

#include "archive_volume_layout.h"
#include "interface_id.h"
#include "string_slots.h"

// Packwright: {B9CEAE9D-114D-425D-82E7-1BD5241BBF9A}
constexpr InterfaceId kArchiveLinkerId = {
    0xB9CEAE9D, 0x114D, 0x425D, {0x82, 0xE7, 0x1B, 0xD5, 0x24, 0x1B, 0xBF, 0x9A}};
// IArchiveLinkerSet, the linker with the operations of slots 10 to 15:
// {5C47AF17-D6AE-43D5-AD43-ED38B357439D}
constexpr InterfaceId kArchiveLinkerSetId = {
    0x5C47AF17, 0xD6AE, 0x43D5, {0xAD, 0x43, 0xED, 0x38, 0xB3, 0x57, 0x43, 0x9D}};
// IArchiveLinkerAwait, the set with the wait of slot 16:
// {44A9A928-E627-4C2C-8371-90FE451FEBDA}
constexpr InterfaceId kArchiveLinkerAwaitId = {
    0x44A9A928, 0xE627, 0x4C2C, {0x83, 0x71, 0x90, 0xFE, 0x45, 0x1F, 0xEB, 0xDA}};

// Error codes handed out by IArchiveLinker::IsFinished.
enum ArchiveLinkError : int32_t {
  kLinkOk = 0,
  kLinkFileError = 1,      // size/time unreadable, volume create/write, copy read
  kLinkSourceMissing = 2,  // a source cannot be opened when first examined
  kLinkNoMemory = 3,       // also a 0-byte source
  kLinkCancelled = 4,
  // The set was not put in place; GetCurrentVolume names the file that could
  // not be replaced, and every earlier volume and companion file stands.
  kLinkReplaceHeld = 5,      // another program holds it open
  kLinkReplaceDenied = 6,    // the system denies replacing it
  kLinkReplaceReadOnly = 7,  // it is marked read-only: nothing was touched
  // A volume would be larger than kArchiveVolumeBytes (its sector numbers
  // would not fit 3 bytes): refused before any file is touched.
  // GetCurrentVolume names it, GetVolumeSize gives its size.
  kLinkVolumeTooLarge = 8,
};

// What the last link did with a volume (IArchiveLinker::GetVolumeState).
enum ArchiveVolumeState : int32_t {
  kVolumeNotLinked = 0,  // no entries, or the link did not put it in place
  kVolumeWritten = 1,    // written and put in place
  kVolumeCurrent = 2,    // the standing file already held it: left untouched
};

// What Register accepts: volumes 1 to 26, link numbers 1 to 65535, and
// at most 65535 files in one volume. What a link then writes: volumes of at
// most kArchiveVolumeBytes (archive_volume_layout.h), each source below 4 GiB.
constexpr int32_t kArchiveVolumeCount = 26;
constexpr int32_t kArchiveHighestLink = 65535;
constexpr int32_t kArchiveVolumeFiles = 0xFFFF;

// Writes registered files into QPK volumes on a worker thread of its own.
// Each CreateInterface call answers a new object holding one reference.
// Register and SetBaseName must not be called while the worker runs.
class IArchiveLinker {
 public:
  virtual int32_t AddRef() = 0;   // slot 0
  virtual int32_t Release() = 0;  // slot 1: at 0 cancels, waits, destroys
  // Slot 2: false (nothing recorded) for a volume, link or volume's file
  // count beyond the bounds above, or a path that cannot be copied.
  virtual bool Register(int32_t volume, int32_t link, const char* path) = 0;
  virtual bool SetBaseName(const char* base_name) = 0;  // slot 3: copies
  // Slot 4: false while a worker runs, with nothing registered, or when no
  // thread or event can be made.
  virtual bool Start() = 0;
  // Slot 5: stores the error code when `error` is not null; false while the
  // worker thread runs.
  virtual bool IsFinished(int32_t* error) = 0;
  // Slot 6: signals cancel and waits for the worker; false if none started.
  virtual bool Cancel() = 0;
  virtual int32_t GetProgress() = 0;  // slot 7: 0 to 100
  // Slots 8 and 9: hand the name to the caller's string via SetText, under
  // the component's lock.
  virtual void GetCurrentFile(IStringSlots* out) = 0;
  virtual void GetCurrentVolume(IStringSlots* out) = 0;

 protected:
  ~IArchiveLinker() = default;
};

// The linker extended by slots 10 to 15, under an identifier of its own: a
// Packwright without these slots answers null for it, so the program says
// it cannot use that library instead of calling slots it does not have.
class IArchiveLinkerSet : public IArchiveLinker {
 public:
  // Slot 10: a complete file (`temporary`) that takes the name `final_path`
  // together with the volumes of the next link, all or nothing. Copies both;
  // false while the worker runs. The worker removes it when the link fails.
  virtual bool AddCompanionFile(const char* temporary, const char* final_path) = 0;
  // Slot 11: the journal file by which a run killed while the set is put in
  // place is finished by the next one (platform/replacement_set.h); none
  // when empty, the default. Copies it; false while the worker runs.
  virtual bool SetJournal(const char* path) = 0;
  // Slot 12: with true, every volume is written even when the file that
  // stands under its name already holds it. False while the worker runs.
  virtual bool SetRewriteAll(bool rewrite_all) = 0;
  // Slot 13: what the last finished link did with volume 1 to 26
  // (ArchiveVolumeState); kVolumeNotLinked while the worker runs.
  virtual int32_t GetVolumeState(int32_t volume) = 0;
  // Slot 14: Register with the size and last-write time (a Windows file
  // time) the caller found the file to have when it examined it. The link
  // takes them as it would find them itself and does not look the file up
  // first: a volume found current reads none of its sources, and a volume
  // that is written opens the file to copy it, where one that cannot be
  // opened ends the link as a missing source (kLinkSourceMissing) and one of
  // another size or time as a file error.
  virtual bool RegisterExamined(int32_t volume, int32_t link, const char* path, uint64_t size,
                                uint64_t write_time) = 0;
  // Slot 15: the bytes the last finished link laid out for volume 1 to 26
  // (ArchiveVolumeSize), also for one it refused as too large
  // (kLinkVolumeTooLarge); 0 for a volume without entries, while the worker
  // runs, or when the link failed before it laid its volumes out.
  virtual uint64_t GetVolumeSize(int32_t volume) = 0;

 protected:
  ~IArchiveLinkerSet() = default;
};

// The set extended by slot 16, under an identifier of its own, as the set
// was: a caller waits for the worker's end instead of polling for it.
class IArchiveLinkerAwait : public IArchiveLinkerSet {
 public:
  // Slot 16: waits up to `milliseconds` for the worker to end, woken as soon
  // as it does. True when no worker runs (it ended, or none was started):
  // IsFinished then answers true with the link's code; false when the time
  // ran out first. Waits on the caller's thread; the link is not changed.
  virtual bool AwaitFinished(int32_t milliseconds) = 0;

 protected:
  ~IArchiveLinkerAwait() = default;
};
