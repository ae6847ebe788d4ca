// The linker as the program meets it: loaded from bin/Packwright.so and
// reached through its export and its table of operations only.
#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <string>

#include "archive_linker_interface.h"
#include "component_export.h"
#include "platform/library.h"
#include "platform/threads.h"
#include "testing/test_support.h"

namespace {

constexpr InterfaceId kTunepressId = {
    0xE83CA7F1, 0x5F85, 0x4C96, {0x90, 0x23, 0xB8, 0xB0, 0x65, 0x0A, 0x3D, 0x23}};

// A string of the calling module; `on_set`, when given, runs inside SetText,
// that is while the component holds its lock.
class TestString : public IStringSlots {
 public:
  char* GetBuffer() override { return &text[0]; }
  void SetText(const char* value) override {
    text = value != nullptr ? value : "";
    ++calls;
    if (on_set) {
      auto run = std::move(on_set);
      on_set = nullptr;
      run();
    }
  }
  std::string text;
  int calls = 0;
  std::function<void()> on_set;
};

class QpkLinkerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    library_ = platform::OpenComponentLibrary("Packwright.dll");
    ASSERT_NE(library_, nullptr);
    create_ = reinterpret_cast<CreateInterfaceFunction>(
        platform::FindLibraryExport(library_, kCreateInterfaceExport));
    ASSERT_NE(create_, nullptr);
    linker_ = static_cast<IArchiveLinkerSet*>(create_(&kArchiveLinkerSetId));
    ASSERT_NE(linker_, nullptr);
    ASSERT_TRUE(test_support::GetWorkingFolder(&previous_folder_));
    ASSERT_TRUE(test_support::SetWorkingFolder(folder_.path()));
  }
  void TearDown() override {
    if (linker_ != nullptr) {
      EXPECT_EQ(linker_->Release(), 0);
    }
    platform::CloseComponentLibrary(library_);
    ASSERT_TRUE(test_support::SetWorkingFolder(previous_folder_));
  }

  // Registers `count` sources "f<link>.wav" of 100 bytes in `volume`.
  void RegisterFiles(int32_t volume, int32_t first_link, int count) {
    for (int i = 0; i < count; ++i) {
      std::string name = "f" + std::to_string(first_link + i) + ".wav";
      folder_.Write(name, std::string(100, 'x'));
      ASSERT_TRUE(linker_->Register(volume, first_link + i, name.c_str()));
    }
  }
  // Polls until the worker has ended; answers its error code.
  int32_t WaitForWorker() {
    int32_t error = -1;
    while (!linker_->IsFinished(&error)) platform::SleepMilliseconds(1);
    return error;
  }

  test_support::TempFolder folder_;
  std::string previous_folder_;
  platform::LibraryHandle library_ = nullptr;
  CreateInterfaceFunction create_ = nullptr;
  IArchiveLinkerSet* linker_ = nullptr;
};

TEST_F(QpkLinkerTest, CreateInterfaceAnswersANewObjectForItsIdentifiersOnly) {
  EXPECT_EQ(create_(&kTunepressId), nullptr);
  EXPECT_EQ(create_(nullptr), nullptr);
  // Packwright's own identifier answers the plain linker, the set's the
  // extended one: each call a new object of its own.
  IArchiveLinker* other = static_cast<IArchiveLinker*>(create_(&kArchiveLinkerId));
  ASSERT_NE(other, nullptr);
  EXPECT_NE(other, static_cast<IArchiveLinker*>(linker_));
  EXPECT_EQ(other->AddRef(), 2);
  EXPECT_EQ(other->Release(), 1);
  EXPECT_EQ(other->Release(), 0);
  IArchiveLinkerSet* set = static_cast<IArchiveLinkerSet*>(create_(&kArchiveLinkerSetId));
  ASSERT_NE(set, nullptr);
  EXPECT_NE(set, linker_);
  EXPECT_EQ(set->GetVolumeState(1), kVolumeNotLinked);
  EXPECT_EQ(set->Release(), 0);
}

TEST_F(QpkLinkerTest, AwaitFinishedReturnsAtTheWorkersEndWithItsCodeInPlace) {
  IArchiveLinkerAwait* await = static_cast<IArchiveLinkerAwait*>(create_(&kArchiveLinkerAwaitId));
  ASSERT_NE(await, nullptr);
  EXPECT_TRUE(await->AwaitFinished(0));  // no worker started
  // Each round a link of its own: the wait ends with the worker, whose code
  // IsFinished then hands out at once.
  struct Round {
    bool source_present;
    int32_t code;
  } rounds[] = {{true, kLinkOk}, {false, kLinkSourceMissing}};
  int link = 1;
  for (const Round& round : rounds) {
    SCOPED_TRACE(round.code);
    const std::string name = "w" + std::to_string(link) + ".wav";
    if (round.source_present) folder_.Write(name, std::string(100, 'x'));
    ASSERT_TRUE(await->SetBaseName("snd"));
    ASSERT_TRUE(await->Register(1, link++, name.c_str()));
    ASSERT_TRUE(await->Start());
    const auto start = std::chrono::steady_clock::now();
    EXPECT_TRUE(await->AwaitFinished(60000));
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(30));
    int32_t error = -1;
    EXPECT_TRUE(await->IsFinished(&error));
    EXPECT_EQ(error, round.code);
    EXPECT_TRUE(await->AwaitFinished(0));
  }
  EXPECT_EQ(await->Release(), 0);
}

TEST_F(QpkLinkerTest, RegisterKeepsToVolumeAndLinkNumberRanges) {
  struct Case {
    int32_t volume;
    int32_t link;
  } refused[] = {{0, 1}, {27, 1}, {1, 0}, {1, 65536}, {-1, 5}, {3, -2}};
  for (const Case& c : refused) {
    EXPECT_FALSE(linker_->Register(c.volume, c.link, "x.wav")) << c.volume << " " << c.link;
  }
  // Nothing was recorded: there is nothing to link.
  EXPECT_FALSE(linker_->Start());
  int32_t error = -1;
  EXPECT_TRUE(linker_->IsFinished(&error));
  EXPECT_EQ(error, kLinkOk);
  EXPECT_TRUE(linker_->IsFinished(nullptr));
  EXPECT_FALSE(linker_->Cancel());
  EXPECT_EQ(linker_->GetProgress(), 0);

  EXPECT_TRUE(linker_->Register(26, 65535, "x.wav"));
}

TEST_F(QpkLinkerTest, LinksOnItsWorkerAndHandsOutTheNames) {
  ASSERT_TRUE(linker_->SetBaseName("snd"));
  RegisterFiles(1, 1, 2);
  RegisterFiles(2, 3, 1);
  ASSERT_TRUE(linker_->Start());
  EXPECT_EQ(WaitForWorker(), kLinkOk);
  EXPECT_EQ(linker_->GetProgress(), 100);

  TestString file;
  TestString volume;
  linker_->GetCurrentFile(&file);
  linker_->GetCurrentVolume(&volume);
  EXPECT_EQ(file.text, "f3.wav");
  EXPECT_EQ(volume.text, "sndB.qpk");
  EXPECT_EQ(file.calls, 1);
  EXPECT_EQ(volume.calls, 1);
  EXPECT_EQ(folder_.Read("sndA.qpk").size(), 256 * 4 + 16u);
  EXPECT_EQ(folder_.Read("sndB.qpk").size(), 256 * 3 + 16u);
  EXPECT_TRUE(linker_->Cancel());  // the worker has ended: nothing to wait for

  // A second link examines the files again and starts from a clean state.
  folder_.Write("f3.wav", std::string(300, 'y'));
  ASSERT_TRUE(linker_->Start());
  EXPECT_EQ(WaitForWorker(), kLinkOk);
  EXPECT_EQ(folder_.Read("sndB.qpk").size(), 256 * 4 + 16u);
}

TEST_F(QpkLinkerTest, TheRunningWorkerAloneUsesTheRegistry) {
  ASSERT_TRUE(linker_->SetBaseName("snd"));
  RegisterFiles(1, 1, 2);
  // Holding the lock through GetCurrentVolume keeps the worker from naming
  // its first volume, so it is certainly running in here.
  TestString volume;
  bool checked = false;
  volume.on_set = [&] {
    ASSERT_TRUE(linker_->Start());
    EXPECT_FALSE(linker_->IsFinished(nullptr));
    EXPECT_FALSE(linker_->Start());
    EXPECT_FALSE(linker_->Register(1, 9, "f1.wav"));
    EXPECT_FALSE(linker_->SetBaseName("other"));
    checked = true;
  };
  linker_->GetCurrentVolume(&volume);
  ASSERT_TRUE(checked);
  EXPECT_EQ(WaitForWorker(), kLinkOk);
  EXPECT_EQ(folder_.Read("sndA.qpk").size(), 256 * 4 + 16u);
  EXPECT_TRUE(folder_.Read("otherA.qpk").empty());
}

TEST_F(QpkLinkerTest, FailureArrivesAsErrorCodeAndALaterStartClearsIt) {
  ASSERT_TRUE(linker_->SetBaseName("snd"));
  ASSERT_TRUE(linker_->Register(1, 1, "missing.wav"));
  ASSERT_TRUE(linker_->Start());
  EXPECT_EQ(WaitForWorker(), kLinkSourceMissing);
  TestString file;
  linker_->GetCurrentFile(&file);
  EXPECT_EQ(file.text, "missing.wav");
  EXPECT_EQ(linker_->GetProgress(), 0);

  folder_.Write("missing.wav", "now here");
  ASSERT_TRUE(linker_->Start());
  EXPECT_EQ(WaitForWorker(), kLinkOk);
}

// A volume beyond the archive's bound ends the link before any file is
// touched, naming it and its size; the sizes of a later link that fits are
// those of the files it writes.
TEST_F(QpkLinkerTest, AVolumeTooLargeIsNamedWithItsSize) {
  ASSERT_TRUE(linker_->SetBaseName("snd"));
  EXPECT_EQ(linker_->GetVolumeSize(1), 0u);  // nothing linked yet
  RegisterFiles(1, 1, 1);
  folder_.Write("b.wav", "bb");
  // Examined as 3 GiB each: not looked up, never opened.
  const uint64_t kSize = 3ull << 30;
  ASSERT_TRUE(linker_->RegisterExamined(2, 2, "b.wav", kSize, 1));
  ASSERT_TRUE(linker_->RegisterExamined(2, 3, "b.wav", kSize, 1));
  ASSERT_TRUE(linker_->Start());
  EXPECT_EQ(WaitForWorker(), kLinkVolumeTooLarge);
  TestString file;
  TestString volume;
  linker_->GetCurrentFile(&file);
  linker_->GetCurrentVolume(&volume);
  EXPECT_EQ(volume.text, "sndB.qpk");
  EXPECT_EQ(file.text, "");
  EXPECT_EQ(linker_->GetVolumeSize(2), 256 + 256 + 2 * (kSize + 256) + 16);
  EXPECT_EQ(linker_->GetVolumeSize(1), 256 * 3 + 16u);
  EXPECT_EQ(linker_->GetVolumeSize(3), 0u);
  EXPECT_EQ(linker_->GetVolumeSize(0), 0u);
  EXPECT_EQ(linker_->GetVolumeSize(27), 0u);
  EXPECT_EQ(linker_->GetProgress(), 0);
  EXPECT_TRUE(folder_.Read("sndA.qpk").empty());
  EXPECT_TRUE(folder_.Read("sndB.qpk").empty());

  EXPECT_EQ(linker_->Release(), 0);
  linker_ = static_cast<IArchiveLinkerSet*>(create_(&kArchiveLinkerSetId));
  ASSERT_NE(linker_, nullptr);
  ASSERT_TRUE(linker_->SetBaseName("snd"));
  RegisterFiles(1, 1, 2);
  ASSERT_TRUE(linker_->Start());
  EXPECT_EQ(WaitForWorker(), kLinkOk);
  EXPECT_EQ(linker_->GetVolumeSize(1), folder_.Read("sndA.qpk").size());
  EXPECT_EQ(linker_->GetVolumeSize(1), 256 * 4 + 16u);
}

TEST_F(QpkLinkerTest, LastReleaseDuringALinkWaitsForTheWorker) {
  ASSERT_TRUE(linker_->SetBaseName("snd"));
  RegisterFiles(1, 1, 40);
  TestString volume;
  volume.on_set = [&] { ASSERT_TRUE(linker_->Start()); };
  linker_->GetCurrentVolume(&volume);
  // Cancels and joins; the worker must not touch the object afterwards.
  EXPECT_EQ(linker_->Release(), 0);
  linker_ = nullptr;
  // The worker stopped before the volume, at an entry boundary, or at its end.
  const size_t size = folder_.Read("sndA.qpk").size();
  EXPECT_TRUE(size == 0 || size == 256 * 42 + 16u || (size >= 512 && size % 256 == 0)) << size;
}

}  // namespace
