#include <cstring>
#include <limits>
#include <new>

#include "little_endian.h"
#include "platform/file_system.h"
#include "tallyforge/xxi_compiler.h"

namespace {

void PutInt32(unsigned char* out, size_t* at, int32_t value) {
  WriteLe32(out + *at, static_cast<uint32_t>(value));
  *at += 4;
}

}  // namespace

bool CXxiCompiler::BuildWaiImage(std::vector<unsigned char>* image) const {
  const XxiTable& t = table_;
  // Only a table whose records hold what its counts promise is written.
  const int64_t links = t.numof_link > 0 ? t.numof_link : 0;
  const int64_t values = links > 0 && t.numof_dword > 0 ? t.numof_dword : 0;
  const int64_t strings = links > 0 && t.numof_string > 0 ? t.numof_string : 0;
  if (links > 0 && (links != t.link_count || values > t.value_count || strings > t.string_count)) {
    return false;
  }
  uint64_t size = 24 + static_cast<uint64_t>(links) * (4 * values + strings);
  for (const auto& pair : t.pairs) size += pair.first.size() + 5;
  if (size > static_cast<uint64_t>(std::numeric_limits<int32_t>::max())) return false;

  try {
    image->assign(static_cast<size_t>(size), 0);
  } catch (const std::bad_alloc&) {
    image->clear();
    return false;
  }
  unsigned char* out = image->data();
  size_t at = 0;
  std::memcpy(out, "XI2", 4);
  at = 4;
  PutInt32(out, &at, t.version);
  PutInt32(out, &at, t.numof_link);
  PutInt32(out, &at, t.numof_dword);
  PutInt32(out, &at, t.numof_string);
  PutInt32(out, &at, static_cast<int32_t>(t.pairs.size()));
  // Links without values take no time: NumofLink alone may be large.
  for (int64_t i = 0; values > 0 && i < links; ++i) {
    const XxiLink link = t.GetLink(static_cast<int32_t>(i));
    for (int64_t j = 0; j < values; ++j) PutInt32(out, &at, link.values[j]);
  }
  // Each string is empty: its zero byte is already in place.
  at += static_cast<size_t>(links * strings);
  for (const auto& pair : t.pairs) {
    std::memcpy(out + at, pair.first.data(), pair.first.size());
    at += pair.first.size() + 1;
    PutInt32(out, &at, pair.second);
  }
  return at == image->size();
}

bool CXxiCompiler::WriteWai(const char* output_path) {
  if (output_path == nullptr) return false;
  std::vector<unsigned char> image;
  if (!BuildWaiImage(&image)) return false;
  // The program compiles into a temporary name of its own and syncs the
  // table when it puts it in place.
  return platform::ReplaceFileContents(output_path, image.data(),
                                       static_cast<uint32_t>(image.size()), nullptr,
                                       platform::Durability::kLeftToCaller) ==
         platform::ReplaceResult::kReplaced;
}
