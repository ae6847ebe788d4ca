#pragma once

#include <cstdint>

#include "app/link_script.h"
#include "base/cstring.h"

// The program's side of Tunepress, with the timetable ("timetable.dat" in
// every output folder) that keeps unchanged files from being encoded again.
class COggEncoder {
 public:
  COggEncoder();
  // Releases the component, unloads it, then writes every timetable.
  ~COggEncoder();
  COggEncoder(const COggEncoder&) = delete;
  COggEncoder& operator=(const COggEncoder&) = delete;

  // Loads "Tunepress.dll" and reads the timetable of every row.
  bool Init(const CLinkScript& script);
  // Encodes source_folder + wav_name into output_folder (source folder +
  // "ogg\") unless the timetable shows it current. True when the Ogg file is
  // in place and up to date.
  bool Encode(const CString& source_folder, const CString& output_folder, const CString& wav_name,
              int32_t ratio);
  bool IsCurrent(const CString& output_folder, const CString& wav_name, uint32_t time_low,
                 uint32_t time_high, int32_t ratio);
  void Update(const CString& output_folder, const CString& wav_name, uint32_t time_low,
              uint32_t time_high, int32_t ratio);
  void LoadTimetable();
  void SaveTimetable();

 private:
  // Owned by the implementation.
};
