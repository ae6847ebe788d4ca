/*
 * Loads the built component, looks up its exported creation function by name and uses the compiler
 * only through IXxiCompiler. The fixture opens the library before each test and closes it
 * afterwards, so a pointer from create_ must not outlive its test.
 */
#include <gtest/gtest.h>

#include <string>

#include "component_export.h"
#include "platform/library.h"
#include "testing/test_support.h"
#include "testing/xxi_example.h"
#include "xxi_compiler_interface.h"

namespace {

using namespace test_support;

// Tallyforge as the program loads it: bin/Tallyforge.so beside this test.
class ComponentTest : public ::testing::Test {
 protected:
  void SetUp() override {
    library_ = platform::OpenComponentLibrary("Tallyforge.dll");
    ASSERT_NE(library_, nullptr);
    create_ = reinterpret_cast<CreateInterfaceFunction>(
        platform::FindLibraryExport(library_, kCreateInterfaceExport));
    ASSERT_NE(create_, nullptr);
    ASSERT_TRUE(folder_.ok());
  }
  void TearDown() override { platform::CloseComponentLibrary(library_); }

  platform::LibraryHandle library_ = nullptr;
  CreateInterfaceFunction create_ = nullptr;
  TempFolder folder_;
};

TEST_F(ComponentTest, AnswersItsOneObjectForItsIdentifierOnly) {
  // Written out byte by byte instead of taken from kXxiCompilerId, so that a change to the
  // constant is noticed.
  const unsigned char id[16] = {0x60, 0xE8, 0x83, 0x64, 0xBF, 0xD7, 0xD6, 0x11,
                                0xA4, 0x13, 0x00, 0x10, 0x5A, 0x6C, 0x62, 0x9E};
  void* first = create_(id);
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(create_(&kXxiCompilerId), first);
  for (int i = 0; i < 16; ++i) {
    unsigned char other[16];
    std::copy(id, id + 16, other);
    // One flipped bit at each position in turn shows that all 16 bytes take part in the
    // comparison.
    other[i] ^= 0x01;
    EXPECT_EQ(create_(other), nullptr) << "byte " << i;
  }
  EXPECT_EQ(create_(nullptr), nullptr);
}

TEST_F(ComponentTest, CompilesThroughTheInterfaceAndStaysUsableAfterRelease) {
  auto* compiler = static_cast<IXxiCompiler*>(create_(&kXxiCompilerId));
  ASSERT_NE(compiler, nullptr);
  EXPECT_STREQ(compiler->GetErrorText(), "");  // nothing failed since loading
  // The answers stay 1 and 0 however often the calls are repeated: nothing is counted, and the
  // compile below works after the last Release.
  EXPECT_EQ(compiler->AddRef(), 1);
  EXPECT_EQ(compiler->AddRef(), 1);
  EXPECT_EQ(compiler->Release(), 0);
  EXPECT_EQ(compiler->Release(), 0);

  const std::string text = folder_.Path("seWA.txt");
  ASSERT_TRUE(WriteBytes(text, ExampleText()));
  ASSERT_TRUE(compiler->Compile(text.c_str())) << compiler->GetErrorText();
  EXPECT_EQ(ReadBytes(folder_.Path("seWA.wai")), ExampleWai());
  EXPECT_STREQ(compiler->GetErrorText(), "");

  ASSERT_TRUE(WriteBytes(text, "Version = 1\nNumofLink = 2\nDWORD {\n  1,\n}\n"));
  EXPECT_FALSE(compiler->Compile(text.c_str()));
  const char* message = compiler->GetErrorText();
  // The 5 is the line of the closing brace, where the value after "1," was still awaited.
  EXPECT_STREQ(message, "XXI解析エラー(5)\n【 DWORD { ..., 】の後に数値がありません");
  EXPECT_STREQ(compiler->GetErrorText(), message);  // unchanged until the next failure
}

}  // namespace
