// Feeds arbitrary bytes to the XXI parser and the .wai image builder, the
// way Compile does after loading a text: no input may crash, hang, touch
// memory outside its buffers or give an image that disagrees with its table.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "tallyforge/last_message.h"
#include "tallyforge/xxi_compiler.h"

namespace {

// Like the library, one object serves every input.
CXxiCompiler* Compiler() {
  static CXxiCompiler* compiler = [] {
    auto* made = new CXxiCompiler;
    // Small tables keep each input quick; the limit is checked the same way.
    made->SetLinkByteLimit(uint64_t{1} << 20);
    return made;
  }();
  return compiler;
}

void Check(bool condition) {
  if (!condition) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  CXxiCompiler* compiler = Compiler();
  if (!compiler->GetLexer().SetText(data, size, "fuzz.txt")) return 0;
  if (compiler->Parse()) {
    std::vector<unsigned char> image;
    Check(compiler->BuildWaiImage(&image));
    const XxiTable& t = compiler->GetTable();
    uint64_t expected = 24;
    if (t.numof_link > 0 && t.numof_dword > 0) expected += 4ull * t.numof_link * t.numof_dword;
    if (t.numof_link > 0 && t.numof_string > 0) expected += 1ull * t.numof_link * t.numof_string;
    for (const auto& pair : t.pairs) expected += pair.first.size() + 5;
    Check(image.size() == expected);
    Check(std::memcmp(image.data(), "XI2", 4) == 0);
  } else {
    const size_t length = std::strlen(GetLastMessage());
    Check(length > 0 && length <= 1023);
  }
  // The same bytes as a path: the output name must end in ".wai".
  std::string path(reinterpret_cast<const char*>(data), size);
  path.resize(std::strlen(path.c_str()));
  const std::string wai = CXxiCompiler::MakeWaiPath(path.c_str());
  Check(wai.size() >= 4 && wai.compare(wai.size() - 4, 4, ".wai") == 0);
  return 0;
}
