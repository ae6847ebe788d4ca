// What needs POSIX: a cap on the address space of a child process, so that
// the memory of a whole encoding thread is bounded, not only its buffers.
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>

#include "clients/encode_step.h"
#include "clients/ogg_encoder_test_fixture.h"
#include "testing/wave_builder.h"

#if defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer) || \
    __has_feature(memory_sanitizer)
#define SONBINDER_SANITIZED 1
#endif
#endif
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
#define SONBINDER_SANITIZED 1
#endif

namespace {

// The address space the process holds now, in bytes; 0 when unknown.
uint64_t AddressSpaceNow() {
  FILE* statm = std::fopen("/proc/self/statm", "r");
  if (statm == nullptr) return 0;
  unsigned long long pages = 0;
  const int read = std::fscanf(statm, "%llu", &pages);
  std::fclose(statm);
  return read == 1 ? pages * static_cast<uint64_t>(sysconf(_SC_PAGESIZE)) : 0;
}

class EncodeStepPosixTest : public OggEncoderTest {};

// A ten-minute file of 13 MB encodes in a child allowed 8 MiB of address
// space beyond what it holds: too little for the file's image, which the
// same child fails to load, and enough for the streamed encoding.
TEST_F(EncodeStepPosixTest, ALongFileEncodesUnderAnAddressSpaceCapBelowItsSize) {
#ifdef SONBINDER_SANITIZED
  GTEST_SKIP() << "a sanitizer's shadow memory takes no address-space cap";
#endif
  using namespace wave_builder;
  const Format format{1, 1, 11025, 16};
  const std::string samples = Synthesize(format, 600 * 11025, 330, 0.2);
  dir_.Write("se/long.wav", PcmWave(format, samples));
  dir_.Write("Dir.hed", "\"#SonBinder\" \"SOUNDWA.QPK\"\r\n\"a\" 1 \"se\\\" \"ogg\" 40 0\r\n");
  CLinkScript script;
  ASSERT_TRUE(script.Load("Dir.hed"));
  COggEncoder encoder;
  ASSERT_TRUE(encoder.Init(script));
  IOggEncoder* whole = encoder.CreateEncoderObject();
  IOggStreamEncoder* stream = encoder.CreateStreamEncoderObject();
  ASSERT_NE(whole, nullptr);
  ASSERT_NE(stream, nullptr);
  constexpr uint64_t kAllowance = 8u << 20;
  ASSERT_GT(samples.size(), kAllowance + (4u << 20));

  std::fflush(nullptr);
  const pid_t child = fork();
  if (child == 0) {
    const uint64_t now = AddressSpaceNow();
    struct rlimit cap = {static_cast<rlim_t>(now + kAllowance),
                         static_cast<rlim_t>(now + kAllowance)};
    if (now == 0 || setrlimit(RLIMIT_AS, &cap) != 0) _exit(100);
    int code = 0;
    CFileReader source;
    if (!source.Open("se\\long.wav")) _exit(101);
    CMemory image;
    if (encode_step::LoadSource(&source, &image).result ==
        EncodeOutcome::Result::kNoMemoryForSource) {
      code |= 1;
    }
    std::string partial;
    const EncodeOutcome streamed = encode_step::StreamToPartial(
        stream, &source, 40, "se\\ogg\\long.ogg", platform::Durability::kLeftToCaller, nullptr,
        encode_step::Buffers(), &partial);
    if (streamed.result == EncodeOutcome::Result::kEncoded) code |= 2;
    COggEncoder::Discard(partial);
    _exit(code);
  }
  ASSERT_GT(child, 0);
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status) & 1, 1) << "the cap did not keep the whole image out";
  EXPECT_EQ(WEXITSTATUS(status) & 2, 2) << "the streamed encoding did not fit under the cap";
  EXPECT_EQ(dir_.Names("se/ogg"), std::vector<std::string>{});
  whole->Release();
  stream->Release();
}

}  // namespace
