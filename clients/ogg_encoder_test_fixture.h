#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "base/error_report.h"
#include "base/file_reader.h"
#include "clients/encoding_pool.h"
#include "clients/ogg_encoder.h"
#include "script/link_script.h"
#include "script/ogg_name.h"
#include "testing/test_support.h"

namespace {

constexpr int64_t kUnixEpochAsFileTime = 116444736000000000LL;
constexpr int64_t kMarkSeconds = 1000000000;  // an Ogg file not rewritten keeps this time

struct Row {
  std::string folder;  // as written in the script, with a trailing backslash
  std::string storage;
  int ratio;
};

// What one run of the client did: Init's answer and Encode's answer per file.
struct ClientRun {
  bool init = false;
  std::vector<bool> encoded;
  bool saved = true;  // every save of the timetable answered true
  std::string shown;  // everything ErrorBox showed
};

class OggEncoderTest : public testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(test_support::GetWorkingFolder(&previous_));
    ASSERT_TRUE(test_support::SetWorkingFolder(dir_.path()));
    ASSERT_TRUE(test_support::CreateFolder("se"));
    ASSERT_TRUE(test_support::CreateFolder("se/ogg"));
  }
  void TearDown() override { ASSERT_TRUE(test_support::SetWorkingFolder(previous_)); }

  // A 16-bit stereo WAV of `frames` frames whose last-write time is `seconds`
  // after the Unix epoch plus `nanos`.
  void WriteWav(const std::string& path, uint32_t frames, int64_t seconds, long nanos = 0) {
    std::string data;
    for (uint32_t i = 0; i < frames * 2; ++i) {
      int16_t s = static_cast<int16_t>((i * 7919u) % 20000u) - 10000;
      data.push_back(static_cast<char>(s & 0xFF));
      data.push_back(static_cast<char>((s >> 8) & 0xFF));
    }
    auto le32 = [](uint32_t v) {
      return std::string{static_cast<char>(v), static_cast<char>(v >> 8),
                         static_cast<char>(v >> 16), static_cast<char>(v >> 24)};
    };
    std::string fmt = std::string("\x01\x00\x02\x00", 4) + le32(44100) + le32(44100 * 4) +
                      std::string("\x04\x00\x10\x00", 4);
    std::string body =
        "WAVEfmt " + le32(16) + fmt + "data" + le32(static_cast<uint32_t>(data.size())) + data;
    dir_.Write(path, "RIFF" + le32(static_cast<uint32_t>(body.size())) + body);
    SetTime(path, seconds, nanos);
  }

  void SetTime(const std::string& path, int64_t seconds, long nanos = 0) {
    ASSERT_TRUE(test_support::SetModificationTime(path, seconds, static_cast<int32_t>(nanos)))
        << path;
  }

  static bool Exists(const std::string& path) { return test_support::PathExists(path); }

  // Marks every Ogg file so that a rewrite shows.
  void MarkOggs(const std::vector<std::string>& paths) {
    for (const std::string& p : paths) SetTime(p, kMarkSeconds);
  }
  static bool Rewritten(const std::string& path) {
    const uint64_t kMarkFileTime = 116444736000000000ULL + kMarkSeconds * 10000000ULL;
    uint64_t time = test_support::ModificationFileTime(path);
    return time != 0 && time != kMarkFileTime;
  }

  // One file of an "ogg" row as the program takes it: on this thread the
  // source is opened and IsCurrent asked; when it is not current, a thread
  // of `pool` loads and encodes it (encode_step::EncodeFile) and this
  // thread puts the result in place (Commit) or shows the thread's message,
  // as the category job does. True when the Ogg file is in place and current.
  static bool EncodeFile(COggEncoder& encoder, CEncodingPool& pool, const CString& source_folder,
                         const CString& wav_name, int32_t ratio) {
    const CString output_folder = OggFolderOf(source_folder);
    std::unique_ptr<CFileReader> reader(new CFileReader);
    if (!reader->Open(source_folder + wav_name)) return false;
    const uint64_t write_time = reader->GetWriteTime();
    if (encoder.IsCurrent(output_folder, wav_name, write_time, ratio)) return true;
    CString ogg_name;
    if (!OggNameOf(wav_name, &ogg_name)) return false;
    CEncodingTask task;
    task.source = std::move(reader);
    task.source_path = source_folder + wav_name;
    task.ratio = ratio;
    task.ogg_path = output_folder + ogg_name;
    task.name = wav_name;
    pool.Submit(&task);
    while (!pool.IsFinished(&task)) pool.WaitForChange(50);
    if (!task.succeeded()) {
      int32_t memory_wanted = 0;
      CString message;
      task.outcome.DescribeFailure(task.source_path, task.ogg_path, &memory_wanted, &message);
      if (memory_wanted > 0) CMemory::ReportAllocFailure(memory_wanted);
      if (message.GetLength() > 0) ErrorBox("%s", message.GetText());
      return false;
    }
    return encoder.Commit(output_folder, wav_name, write_time, ratio, task.partial);
  }

  // Writes the script, then runs the client as the program does: Init, the
  // encoding threads, every file of every "ogg" row in turn (EncodeFile),
  // each followed by the timetable's save when due, the final save,
  // destruction.
  ClientRun RunClient(const std::vector<Row>& rows, const std::vector<std::string>& files) {
    std::string script = "\"#SonBinder\" \"SOUNDWA.QPK\"\r\n";
    for (const Row& r : rows) {
      script += "\"a\" 1 \"" + r.folder + "\" \"" + r.storage + "\" " + std::to_string(r.ratio) +
                " 0\r\n";
    }
    dir_.Write("Dir.hed", script);
    ClientRun run;
    testing::internal::CaptureStderr();
    {
      CLinkScript link_script;
      EXPECT_TRUE(link_script.Load("Dir.hed"));
      COggEncoder encoder;
      run.init = encoder.Init(link_script);
      CEncodingPool pool;
      pool.Start(encoder, 2);
      for (const Row& r : rows) {
        if (r.storage != "ogg") continue;
        for (const std::string& f : files) {
          const bool encoded =
              EncodeFile(encoder, pool, CString(r.folder.c_str()), CString(f.c_str()), r.ratio);
          run.encoded.push_back(encoded);
          if (encoded && !encoder.GetTimetable().SaveWhenDue()) run.saved = false;
        }
      }
      pool.Stop();
      if (!encoder.GetTimetable().SaveAll()) run.saved = false;
    }
    run.shown = testing::internal::GetCapturedStderr();
    return run;
  }

  std::string Timetable() const { return dir_.Read("se/ogg/timetable.dat"); }

  static std::string Record(const std::string& name, int64_t seconds, long nanos, int32_t ratio) {
    uint64_t t = static_cast<uint64_t>(kUnixEpochAsFileTime + seconds * 10000000LL + nanos / 100);
    std::string r = name + std::string(1, '\0');
    for (uint32_t v :
         {static_cast<uint32_t>(t), static_cast<uint32_t>(t >> 32), static_cast<uint32_t>(ratio)}) {
      for (int i = 0; i < 4; ++i) r.push_back(static_cast<char>((v >> (8 * i)) & 0xFF));
    }
    return r;
  }

  test_support::TempFolder dir_;
  std::string previous_;
  const std::vector<std::string> files_ = {"se002.wav", "se001.wav", "se010.wav"};
  const std::vector<std::string> oggs_ = {"se/ogg/se002.ogg", "se/ogg/se001.ogg",
                                          "se/ogg/se010.ogg"};
};

}  // namespace
