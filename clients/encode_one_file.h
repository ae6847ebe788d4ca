#pragma once

#include <cstdint>
#include <memory>

#include "base/cstring.h"
#include "base/error_report.h"
#include "base/file_reader.h"
#include "base/memory.h"
#include "clients/encoding_pool.h"
#include "clients/ogg_encoder.h"
#include "script/ogg_name.h"

// For the client's tests and benchmarks: one file of an "ogg" row as the
// category job takes it. On this thread the source is opened and IsCurrent
// asked; when it is not current, a thread of `pool` loads and encodes it
// (encode_step::EncodeFile) and this thread puts the result in place
// (Commit) or shows the thread's message. True when the Ogg file is in
// place and current.
inline bool EncodeOneFile(COggEncoder& encoder, CEncodingPool& pool, const CString& source_folder,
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
  task.durability = encoder.DurabilityFor(output_folder, wav_name, write_time, ratio);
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
  return encoder.Commit(output_folder, wav_name, write_time, ratio, task.partial, task.durability);
}
